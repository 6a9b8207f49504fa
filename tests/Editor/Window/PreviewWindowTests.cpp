// The preview of a level graphic: built from its name, fitted into the window, drawn over the
// highlight while chosen; scene files that hold no scene and missing pictures show no failure.

#include "Editor/Common/SceneCache.h"
#include "Editor/Window/PreviewWindow.h"

#include "tests/Editor/Common/EditorObjectText.h"
#include "tests/Editor/Window/WindowTestSupport.h"
#include "QelEngine/Common/TempFolder.h"


#include "QelEngine/Common/BundleSystem.h"
#include "QelEngine/Common/Image.h"
#include "QelEngine/Common/MemoryStream.h"
#include "QelEngine/Common/OTextArchive.h"
#include "QelEngine/Common/Scene.h"

#include <wx/mstream.h>

#include <cmath>

namespace {

using EditorTest::WriteText;

// Colours are packed as 0xAARRGGBB, the order in which FilledPngOf shifts them out and in which
// the pixels read back are compared: 0xFFFF0000 is opaque, with red 255, green 0 and blue 0.
constexpr uint32_t Red = 0xFFFF0000u;
constexpr uint32_t Background = 0xFF404040u;

// Counts the window's requests to be drawn again.
class CountingPreview : public PreviewWindow {
public:
    using PreviewWindow::PreviewWindow;
    // The count goes up before the call is passed on, so the window still redraws as usual while a
    // test can compare the counter around one call.
    void Refresh(bool erase = true, const wxRect* rect = nullptr) override
    {
        ++refreshes;
        PreviewWindow::Refresh(erase, rect);
    }
    int refreshes = 0;
};

// Encodes a picture of one colour in memory. The alpha byte of the colour is dropped, and the PNG
// handler must have been added first, as SetUpTestSuite does, or SaveFile has nothing to write
// with.
std::string FilledPngOf(int width, int height, uint32_t colour)
{
    wxImage image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.SetRGB(x, y, uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour));
    wxMemoryOutputStream out;
    image.SaveFile(out, wxBITMAP_TYPE_PNG);
    std::string bytes(out.GetSize(), '\0');
    out.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

// SetUp writes the pictures and scenes into a temporary folder and mounts it, so a test names a
// graphic just as the editor would. MakePreview then gives a window for it, and the previews of
// one test share the fixture's scene cache.
class PreviewWindowGlTest : public EditorWindowTest::WindowFixture {
protected:
    static void SetUpTestSuite()
    {
        // The handler list belongs to the whole process, so a handler added elsewhere is kept
        // rather than added twice.
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
            wxImage::AddHandler(new wxPNGHandler);
    }

    void SetUp() override
    {
        WindowFixture::SetUp();
        // A fatal failure in the base's SetUp ends only that function, so it has to be asked for
        // here before going on.
        if (HasFatalFailure())
            return;
        const std::string folder = "Data/LandscapeElements/";
        data.Write(folder + "Wide.png", FilledPngOf(300, 100, Red));
        data.Write(folder + "Tall.png", FilledPngOf(100, 300, Red));
        data.Write(folder + "Small.png", FilledPngOf(50, 50, Red));
        // A scene of 200 x 100 showing the wide picture over all of it.
        Qel::Scene scene;
        scene.SetSize({200, 100});
        auto* image = new Qel::Image;
        image->SetTexturePath("Wide.png");
        image->SetSize({200, 100});
        // The picture stays a child while the scene is resized and written a second time, so the
        // sizeless scene still has something in it.
        scene.GetChildren().Add(image);
        data.Write(folder + "Framed.scene", WriteText(scene));
        // A scene of no size: its pivot cannot be found from its bounds.
        scene.SetSize({0, 0});
        data.Write(folder + "Sizeless.scene", WriteText(scene));
        // A scene file whose root is a picture.
        data.Write(folder + "NotAScene.scene", WriteText(*image));
        // Mounts are never undone: the folder mounted stays behind empty, after the test.
        Qel::BundleSystem::Instance().MountPlainBundle(data.Path());
    }

    PreviewWindow* MakePreview(SceneCache& cache)
    {
        auto* preview = new CountingPreview(frame, wxID_ANY, wxPoint(0, 0), wxSize(75, 75), wxTAB_TRAVERSAL, cache);
        // The constructor's size is that of the whole window; setting the client size makes the
        // drawn area 75 x 75 whatever the borders take.
        preview->SetClientSize(75, 75);
        return preview;
    }

    QelTest::TempFolder data;
    SceneCache cache;
};

// The scale follows the side that is too long for 75 pixels. Wide.png gets 0.24 and becomes 72 x
// 24, Tall.png gets 0.25 and becomes 25 x 75, Framed.scene gets 0.36 and becomes 72 x 36;
// Small.png fits and is not enlarged.
TEST_F(PreviewWindowGlTest, GraphicsAreFittedIntoTheWindowAndCentred)
{
    struct Case {
        const char* name;
        float scale;
    };
    const Case cases[] = {
        {"Wide.png", 75.0f / 300.0f * 0.96f}, // the width keeps a margin
        {"Tall.png", 75.0f / 300.0f},         // the height does not
        {"Small.png", 1.0f},
        {"Framed.scene", 75.0f / 200.0f * 0.96f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PreviewWindow* preview = MakePreview(cache);
        preview->SetGraphic(c.name);
        ASSERT_NE(preview->GetGraphic(), nullptr);
        EXPECT_NEAR(preview->GetGraphic()->GetScale().x, c.scale, 1e-5f);
        EXPECT_NEAR(preview->GetGraphic()->GetScale().y, c.scale, 1e-5f);
        EXPECT_EQ(preview->GetGraphic()->GetPosition(), Qel::Vector2(37.5f, 37.5f));
        EXPECT_EQ(preview->GetGraphic()->GetPivot(), Qel::Vector2(0.5f, 0.5f));
        preview->Paint();
        EXPECT_EQ(PixelAt(preview->GetFrame(), 37, 37), Red);
        preview->Destroy();
    }
    // The circles' default sizes are far larger than the window.
    for (const char* name : {"GradientCircle", "OcclusionCircle"}) {
        SCOPED_TRACE(name);
        PreviewWindow* preview = MakePreview(cache);
        preview->SetGraphic(name);
        ASSERT_NE(preview->GetGraphic(), nullptr);
        // The fraction of the width is cut off before the expected scale is worked out from it.
        const float width = float(int(preview->GetGraphic()->GetSize().x));
        ASSERT_GT(width, 75.0f);
        EXPECT_NEAR(preview->GetGraphic()->GetScale().x, 75.0f / width * 0.96f, 1e-5f);
        preview->Destroy();
    }
}

TEST_F(PreviewWindowGlTest, HighlightIsDrawnRoundTheGraphicWhileSelected)
{
    PreviewWindow* preview = MakePreview(cache);
    preview->SetGraphic("Wide.png"); // 72 x 24 in the middle
    preview->Paint();
    EXPECT_EQ(PixelAt(preview->GetFrame(), 37, 37), Red);
    // The picture covers about rows 25 to 49, so row 10 lies above it and row 64 below it; both
    // show what is behind the graphic.
    EXPECT_EQ(PixelAt(preview->GetFrame(), 37, 10), Background);
    preview->SetSelected(true);
    preview->Paint();
    EXPECT_EQ(PixelAt(preview->GetFrame(), 37, 37), Red);
    EXPECT_EQ(PixelAt(preview->GetFrame(), 37, 10), PreviewWindow::SelectionColor);
    EXPECT_EQ(PixelAt(preview->GetFrame(), 10, 64), PreviewWindow::SelectionColor);
    preview->SetSelected(false);
    preview->Paint();
    EXPECT_EQ(PixelAt(preview->GetFrame(), 37, 10), Background);
}

TEST_F(PreviewWindowGlTest, SameNameKeepsTheGraphicAndSameSelectionDoesNotRedraw)
{
    // The cast holds because MakePreview creates a CountingPreview, though it returns the base
    // class.
    auto* preview = static_cast<CountingPreview*>(MakePreview(cache));
    preview->SetGraphic("Small.png");
    const Qel::Graphic* first = preview->GetGraphic();
    preview->SetGraphic("Small.png");
    // The same pointer shows that the graphic was kept, not built again with equal contents.
    EXPECT_EQ(preview->GetGraphic(), first);
    preview->SetGraphic("Tall.png");
    EXPECT_EQ(preview->GetGraphicName(), "Tall.png");

    // Taken after the graphics are set, so the redraws those calls ask for are not counted.
    const int before = preview->refreshes;
    preview->SetSelected(true);
    EXPECT_EQ(preview->refreshes, before + 1);
    preview->SetSelected(true);
    EXPECT_EQ(preview->refreshes, before + 1);
    preview->SetSelected(false);
    EXPECT_EQ(preview->refreshes, before + 2);
}

TEST_F(PreviewWindowGlTest, ScenesWithoutSizeOrWithoutSceneAndMissingPicturesDoNotFail)
{
    PreviewWindow* sizeless = MakePreview(cache);
    sizeless->SetGraphic("Sizeless.scene");
    ASSERT_NE(sizeless->GetGraphic(), nullptr);
    EXPECT_EQ(sizeless->GetGraphic()->GetPivot(), Qel::Vector2(0.5f, 0.5f));
    // Dividing the window's 75 pixels by a width of 0 would give an infinite scale.
    EXPECT_TRUE(std::isfinite(sizeless->GetGraphic()->GetScale().x));
    sizeless->Paint();

    PreviewWindow* empty = MakePreview(cache);
    empty->SetGraphic("NotAScene.scene");
    EXPECT_EQ(empty->GetGraphic(), nullptr);
    empty->SetSelected(true);
    empty->Paint();
    // Being selected makes no difference without a graphic: the highlight is not drawn either.
    EXPECT_EQ(PixelAt(empty->GetFrame(), 37, 37), Background);
    // The cache remembers that the file holds no scene.
    EXPECT_EQ(cache.Get("Data\\LandscapeElements\\NotAScene.scene"), nullptr);
    // A file that does not exist gives the same null as one whose root is not a scene.
    EXPECT_EQ(cache.Get("Data\\LandscapeElements\\NoSuchFile.scene"), nullptr);

    PreviewWindow* missing = MakePreview(cache);
    missing->SetGraphic("NoSuchPicture.png");
    ASSERT_NE(missing->GetGraphic(), nullptr);
    missing->Paint();
    // Unlike a scene file without a scene, a missing picture still gives a graphic, and something
    // visible is drawn in its place.
    EXPECT_NE(PixelAt(missing->GetFrame(), 37, 37), Background);
}

} // namespace
