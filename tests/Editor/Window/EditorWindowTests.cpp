// The level window over its document on a real toolkit window and the headless GL device: the
// update that needs a tick and an idle, the tool that gets no input while Space pans, the layers
// list, hidden layers, and level graphics in the editor's tool mode.

#include "Editor/Window/EditorWindow.h"
#include "Editor/Window/EditTilesetState.h"
#include "Editor/Window/EditorState.h"
#include "Editor/Window/LayerListView.h"
#include "Editor/Window/TiledDebris.h"

#include "tests/Editor/Window/WindowTestSupport.h"

#include "Support/ChildProcess.h"
#include "Support/DemoData.h"

#include "Editor/Common/TileBrush.h"
#include "src/Common/Debris.h"
#include "src/Common/GameVariables.h"
#include "src/Common/Layer.h"
#include "src/Common/Pixels.h"
#include "src/Common/TileGrid.h"
#include "src/Common/Tileset.h"

#include "QelEngine/Common/BundleSystem.h"
#include "QelEngine/Common/Image.h"
#include "QelEngine/Common/MemoryStream.h"
#include "QelEngine/Common/Scene.h"
#include "QelEngine/Common/StringUtils.h"
#include "QelEngine/Common/TempFolder.h"
#include "tests/Support/ToolkitPump.h"

#include <wx/image.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <wx/filename.h>

#include <cmath>
#include <functional>
#include <limits>

namespace {

using EditorWindowTest::ManualClock;

// A tool that writes down what it is given.
class RecordingState : public EditorState {
public:
    RecordingState(EditorWindow& window, std::vector<std::string>& log) : EditorState(window), log(log) {}
    void Activate() override { log.push_back("activate"); }
    void OnMouseDown(wxMouseEvent&) override { log.push_back("down"); }
    void OnLeftUp(wxMouseEvent&) override { log.push_back("up"); }
    void OnMotion(wxMouseEvent&) override { log.push_back("motion"); }
    void OnKeyDown(wxKeyEvent& event) override { log.push_back("key down " + std::to_string(event.GetKeyCode())); }
    void OnKeyUp(wxKeyEvent& event) override { log.push_back("key up " + std::to_string(event.GetKeyCode())); }
    void OnMenuCommand(wxCommandEvent& event) override { log.push_back("menu " + std::to_string(event.GetId())); }
    void OnActiveLayerChanged() override { log.push_back("layer"); }

private:
    std::vector<std::string>& log;
};

class FakeLayerList : public LayerListView {
public:
    void SetRows(const std::vector<Row>& newRows) override
    {
        rows = newRows;
        checked.assign(rows.size(), false);
        for (size_t i = 0; i < rows.size(); ++i)
            checked[i] = rows[i].shown;
    }
    void SelectRow(int row) override { selected = row; }
    int GetSelectedRow() const override { return selected; }
    bool IsRowChecked(int row) const override { return checked.at(size_t(row)); }
    void RedrawRows() override { ++redraws; }

    std::vector<Row> rows;
    std::vector<bool> checked;
    int selected = -1;
    int redraws = 0;
};

Qel::Marker* MakeMarker(const std::string& name, int32_t frame, Qel::MarkerCommand command)
{
    auto* marker = new Qel::Marker;
    marker->name = name;
    marker->frame = frame;
    marker->command = command;
    return marker;
}

class EditorLevelWindowGlTest : public EditorWindowTest::WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(Qel::Actor::GetToolMode(), 0);
        Qel::Actor::SetToolMode(1);
    }
    void TearDown() override
    {
        Qel::Actor::SetToolMode(0);
        WindowFixture::TearDown();
    }

    EditorWindow* MakeLevelWindow(wxSize size)
    {
        auto* window = new EditorWindow(frame, wxID_ANY, "", &clock);
        window->SetTimerActive(false);
        window->SetClientSize(size);
        window->SetState(std::make_unique<RecordingState>(*window, log));
        window->SetLayerList(&list);
        EXPECT_EQ(window->NewLevel(8, 8, 2.0f), "");
        log.clear();
        return window;
    }

    static void Tick(EditorWindow* window)
    {
        wxTimerEvent event(window->GetTimer());
        window->OnTimer(event);
    }

    // A graphic that plays on, in the main layer, in view (graphics out of view do not step).
    static Qel::Scene* AddPlayingGraphic(EditorWindow* window)
    {
        auto* graphic = new Qel::Scene;
        graphic->GetMarkers().Add(MakeMarker("end", 10000, Qel::MarkerCommand::Stop));
        graphic->SetPosition(window->GetView().GetVisibleRect().GetCenter());
        window->GetDocument().GetMainLayer()->GetLevelGraphics()->GetChildren().Add(graphic);
        graphic->PlayFromFrame(0);
        return graphic;
    }

    // Writes a picture of one colour under "Data/" in a folder of the test's own and mounts it:
    // a stub or a picture that another test drew stays in the texture cache with that test's
    // device. Mounts are never undone: the folder mounted stays behind empty, after the test.
    std::string OneColourPicture(const std::string& name, unsigned char red, unsigned char green, unsigned char blue)
    {
        if (!pictures) {
            pictures = std::make_unique<QelTest::TempFolder>();
            Qel::BundleSystem::Instance().MountPlainBundle(pictures->Path());
        }
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
            wxImage::AddHandler(new wxPNGHandler);
        wxImage picture(8, 8);
        picture.SetRGB(wxRect(0, 0, 8, 8), red, green, blue);
        const std::string path = "Data/" + name;
        pictures->Write(path, "");
        EXPECT_TRUE(picture.SaveFile(pictures->Path() + "/" + path, wxBITMAP_TYPE_PNG)) << path;
        return path;
    }

    ManualClock clock;
    std::vector<std::string> log;
    FakeLayerList list;
    std::unique_ptr<QelTest::TempFolder> pictures;
};

TEST_F(EditorLevelWindowGlTest, LevelStepsOnlyAfterATickAndAnIdleAndAtMostFiftyMilliseconds)
{
    EditorWindow* window = MakeLevelWindow(wxSize(400, 300));
    Qel::Scene* graphic = AddPlayingGraphic(window);
    window->SetTimerActive(false); // the clock starts now
    clock.now += 30;
    Tick(window);
    Tick(window);
    EXPECT_EQ(graphic->GetTime(), 0);
    window->NotifyIdle();
    EXPECT_EQ(graphic->GetTime(), 30);

    // Idle first, then the tick.
    clock.now += 20;
    window->NotifyIdle();
    EXPECT_EQ(graphic->GetTime(), 30);
    Tick(window);
    EXPECT_EQ(graphic->GetTime(), 50);

    // A stall: the level goes on by 50 ms, not by the second.
    clock.now += 1000;
    Tick(window);
    window->NotifyIdle();
    EXPECT_EQ(graphic->GetTime(), 100);
    // Both flags were used up.
    clock.now += 10;
    Tick(window);
    EXPECT_EQ(graphic->GetTime(), 100);
}

TEST_F(EditorLevelWindowGlTest, GraphicThatEndsWithStopAndDeleteStaysInToolMode)
{
    EditorWindow* window = MakeLevelWindow(wxSize(400, 300));
    auto* graphic = new Qel::Scene;
    graphic->GetMarkers().Add(MakeMarker("gone", 1, Qel::MarkerCommand::StopAndDelete));
    graphic->SetPosition(window->GetView().GetVisibleRect().GetCenter());
    Qel::Scene* graphics = window->GetDocument().GetMainLayer()->GetLevelGraphics();
    graphics->GetChildren().Add(graphic);
    graphic->PlayFromFrame(0);
    for (int i = 0; i < 5; ++i) {
        clock.now += 40;
        Tick(window);
        window->NotifyIdle();
    }
    ASSERT_EQ(graphics->GetChildren().GetCount(), 1u);
    EXPECT_EQ(graphics->GetChildren().Get(0), graphic);
    EXPECT_FALSE(graphic->IsPlaying());
    EXPECT_FALSE(graphic->IsQueuedForDeletion());
}

TEST_F(EditorLevelWindowGlTest, HiddenLayerIsNeitherDrawnNorHit)
{
    EditorWindow* window = MakeLevelWindow(wxSize(400, 300));
    LevelDocument& document = window->GetDocument();
    document.InsertLayer(LevelDocument::MakeLayer("Front"), 0);
    window->RefreshLayerList();
    // A picture 200 pixels square in the centre.
    auto* image = new Qel::Image;
    image->SetTexturePath(OneColourPicture("HiddenLayerPicture.png", 0x90, 0xC0, 0xE0));
    image->SetSize({200, 200});
    image->SetScale(Pixels::SceneScale(1.0f));
    image->SetPivot({0.5f, 0.5f});
    const Qel::Vector2 centre = window->GetView().GetVisibleRect().GetCenter();
    image->SetPosition(centre);
    window->GetLayer(0)->GetLevelGraphics()->GetChildren().Add(image);
    image->LoadSources();
    // A graphic shows once the level has stepped.
    Tick(window);
    window->NotifyIdle();

    window->Paint();
    const uint32_t shown = PixelAt(window->GetFrame(), 200, 150);
    EXPECT_NE(shown, EditorWindow::LevelBackdrop);
    EXPECT_EQ(window->PickGraphic({200, 150}), image);

    list.checked[0] = false;
    window->OnLayerVisibilityToggled();
    EXPECT_FALSE(window->IsLayerVisible(0));
    EXPECT_TRUE(window->IsLayerVisible(1));
    window->Paint();
    EXPECT_EQ(PixelAt(window->GetFrame(), 200, 150), EditorWindow::LevelBackdrop);
    EXPECT_EQ(window->PickGraphic({200, 150}), nullptr);

    // Shown again, it draws again; the rows follow the layers.
    list.checked[0] = true;
    window->OnLayerVisibilityToggled();
    window->Paint();
    EXPECT_EQ(PixelAt(window->GetFrame(), 200, 150), shown);
    EXPECT_EQ(window->PickGraphic({200, 150}), image);
    EXPECT_EQ(window->PickGraphic({20, 20}), nullptr);
    // Nor is a locked layer's.
    window->GetLayer(0)->SetLocked(true);
    EXPECT_EQ(window->PickGraphic({200, 150}), nullptr);
    const std::vector<LayerListView::Row> rows{{"Front", true}, {"Main layer", true}};
    window->RefreshLayerList();
    EXPECT_EQ(list.rows, rows);
}

// The objects are drawn as the game draws them, in the main layer: tinted by its objects colour,
// and under the layers in front of it.
TEST_F(EditorLevelWindowGlTest, ObjectsAreDrawnInTheMainLayerUnderItsObjectsColour)
{
    EditorWindow* window = MakeLevelWindow(wxSize(400, 300));
    LevelDocument& document = window->GetDocument();
    const Qel::Vector2 centre = window->GetView().GetVisibleRect().GetCenter();
    // Pictures of one colour with red, green and blue in it, 200 pixels square in the centre.
    const std::string tinted = OneColourPicture("TintedObject.png", 0x90, 0xC0, 0xE0);
    const auto stub = [&] {
        auto* image = new Qel::Image;
        image->SetTexturePath(tinted);
        image->SetSize({200, 200});
        image->SetScale(Pixels::SceneScale(1.0f));
        image->SetPivot({0.5f, 0.5f});
        image->SetPosition(centre);
        image->LoadSources();
        return image;
    };
    // An object's look, as the level's objects hold theirs.
    document.GetObjectVisuals().GetChildren().Add(stub());
    const auto paint = [&] {
        Tick(window);
        window->NotifyIdle();
        window->Paint();
        return window->GetFrame().ConvertToImage();
    };
    // A pixel of the object with some blue, which the green tint below takes away and the blue
    // layer in front keeps.
    const wxImage first = paint();
    wxPoint at(-1, -1);
    for (int y = 60; y < 240 && at.x < 0; ++y)
        for (int x = 110; x < 290 && at.x < 0; ++x)
            if (first.GetBlue(x, y) > 0x40)
                at = wxPoint(x, y);
    ASSERT_GE(at.x, 0) << "the object is drawn";
    const auto pixel = [&] { return PixelAt(window->GetFrame(), at.x, at.y); };
    const uint32_t white = pixel();

    Layer& main = *document.GetMainLayer();
    main.SetObjectsColor(Qel::Color(0xFF00FF00u));
    paint();
    const uint32_t green = pixel();
    EXPECT_EQ(green, white & 0xFF00FF00u) << "the main layer's objects colour";

    // A layer in front, tinted blue, covers them with its picture.
    document.InsertLayer(LevelDocument::MakeLayer("Front"), 0);
    window->RefreshLayerList();
    Layer& front = *window->GetLayer(0);
    front.GetLevelGraphics()->GetChildren().Add(stub());
    front.SetColor(Qel::Color(0xFF0000FFu));
    paint();
    const uint32_t covered = pixel();
    EXPECT_EQ(covered, white & 0xFF0000FFu) << "the front layer over the objects";

    // A hidden main layer hides its objects.
    main.SetObjectsColor(Qel::Color(0xFFFFFFFFu));
    window->SetLayerVisible(0, false);
    paint();
    EXPECT_EQ(pixel(), white);
    window->SetLayerVisible(1, false);
    paint();
    EXPECT_EQ(pixel(), EditorWindow::LevelBackdrop);
}

// The layers' drifting specks at the widest zoom: the game's window of specks round the camera
// is drawn side by side over the whole view, so that every part of the view shows specks, not
// only a patch in its centre; a field without a window (no game configuration read) shows
// nothing, where its specks would lie piled on one spot in the centre.
TEST_F(EditorLevelWindowGlTest, DebrisFillsTheWholeViewAndAFieldWithoutAWindowShowsNone)
{
    struct Restore {
        float width = g_vars.DebrisWindowWidth;
        float height = g_vars.DebrisWindowHeight;
        ~Restore()
        {
            g_vars.DebrisWindowWidth = width;
            g_vars.DebrisWindowHeight = height;
        }
    } restore;
    EditorWindow* window = MakeLevelWindow(wxSize(400, 300));
    window->SetZoom(0);
    Debris& debris = *window->GetDocument().GetMainLayer()->GetDebris();
    debris.SetTexturePath(OneColourPicture("WhiteSpeck.png", 0xFF, 0xFF, 0xFF));
    // Specks of 1.5 units at rest, about 8 pixels at this zoom.
    debris.SetSpeed({0.0f, 0.0f});
    debris.SetScale({48.0f, 48.0f});
    const auto paint = [&](int32_t count) {
        debris.SetCount(count);
        Tick(window);
        window->NotifyIdle();
        window->Paint();
        return window->GetFrame().ConvertToImage();
    };

    constexpr int kCells = 5;
    struct Case {
        float width, height;
        bool shown;
    };
    for (const Case& c : {Case{30.0f, 18.0f, true}, Case{0.0f, 0.0f, false}}) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        g_vars.DebrisWindowWidth = c.width;
        g_vars.DebrisWindowHeight = c.height;
        const wxImage empty = paint(0);
        const wxImage specks = paint(400);
        ASSERT_EQ(specks.GetSize(), empty.GetSize());
        // The pixels the specks changed, in each of a grid of cells over the view.
        std::vector<int> changed(kCells * kCells, 0);
        for (int y = 0; y < specks.GetHeight(); ++y)
            for (int x = 0; x < specks.GetWidth(); ++x)
                if (std::abs(specks.GetRed(x, y) - empty.GetRed(x, y)) > 16 ||
                    std::abs(specks.GetBlue(x, y) - empty.GetBlue(x, y)) > 16)
                    ++changed[size_t(y * kCells / specks.GetHeight() * kCells + x * kCells / specks.GetWidth())];
        for (size_t cell = 0; cell < changed.size(); ++cell)
            if (c.shown)
                EXPECT_GT(changed[cell], 0) << "no specks in the cell " << cell % kCells << ", " << cell / kCells;
            else
                EXPECT_EQ(changed[cell], 0) << "specks in the cell " << cell % kCells << ", " << cell / kCells;
    }
}

// The copies of a window of specks that a view needs: they tile the plane from the window's own
// place, reach a speck's size beyond the view, and none are made for a window without area or
// one so small that the view would need thousands.
TEST(TiledDebrisTest, CopiesTileTheViewFromTheWindow)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Qel::Aabb2 window(-15.0f, -9.0f, 15.0f, 9.0f);
    struct Case {
        const char* name;
        Qel::Aabb2 window, view;
        size_t copies;
    } cases[] = {
        {"view inside the window", window, Qel::Aabb2(-5.0f, -5.0f, 5.0f, 5.0f), 1},
        {"view near the left edge", window, Qel::Aabb2(-14.0f, -5.0f, 5.0f, 5.0f), 2},
        {"view of several windows", window, Qel::Aabb2(-60.0f, -40.0f, 60.0f, 40.0f), 25},
        {"window away from the view", Qel::Aabb2(100.0f, 100.0f, 130.0f, 118.0f), Qel::Aabb2(-5.0f, -5.0f, 5.0f, 5.0f), 1},
        {"window without width", Qel::Aabb2(2.0f, -9.0f, 2.0f, 9.0f), Qel::Aabb2(-5.0f, -5.0f, 5.0f, 5.0f), 0},
        {"window a point", Qel::Aabb2(0.0f, 0.0f, 0.0f, 0.0f), Qel::Aabb2(-5.0f, -5.0f, 5.0f, 5.0f), 0},
        {"window not a number", Qel::Aabb2(nan, -9.0f, 15.0f, 9.0f), Qel::Aabb2(-5.0f, -5.0f, 5.0f, 5.0f), 0},
        {"window too small for the view", Qel::Aabb2(0.0f, 0.0f, 0.01f, 0.01f), Qel::Aabb2(-5.0f, -5.0f, 5.0f, 5.0f), 0},
        {"empty view", window, Qel::Aabb2(5.0f, 5.0f, -5.0f, -5.0f), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Qel::Vector2> offsets = TiledDebris::Offsets(c.window, c.view);
        EXPECT_EQ(offsets.size(), c.copies);
        EXPECT_LE(offsets.size(), size_t(TiledDebris::MaxCopies));
        const Qel::Vector2 size = c.window.max - c.window.min;
        Qel::Aabb2 covered(0.0f, 0.0f, -1.0f, -1.0f);
        for (const Qel::Vector2& offset : offsets) {
            // Whole windows apart.
            EXPECT_FLOAT_EQ(offset.x / size.x, std::round(offset.x / size.x));
            EXPECT_FLOAT_EQ(offset.y / size.y, std::round(offset.y / size.y));
            const Qel::Aabb2 copy(c.window.min + offset, c.window.max + offset);
            covered = covered.IsEmpty() ? copy : Qel::Aabb2(Qel::Vector2(std::min(covered.min.x, copy.min.x), std::min(covered.min.y, copy.min.y)),
                                                             Qel::Vector2(std::max(covered.max.x, copy.max.x), std::max(covered.max.y, copy.max.y)));
        }
        if (!offsets.empty()) {
            EXPECT_LE(covered.min.x, c.view.min.x);
            EXPECT_LE(covered.min.y, c.view.min.y);
            EXPECT_GE(covered.max.x, c.view.max.x);
            EXPECT_GE(covered.max.y, c.view.max.y);
        }
    }
}

TEST_F(EditorLevelWindowGlTest, LayersListSelectsTheActiveLayerAndTellsTheTool)
{
    EditorWindow* window = MakeLevelWindow(wxSize(400, 300));
    EXPECT_EQ(list.rows, (std::vector<LayerListView::Row>{{"Main layer", true}}));
    EXPECT_EQ(list.selected, 0);
    EXPECT_EQ(window->GetActiveLayer(), window->GetDocument().GetMainLayer());

    window->GetDocument().InsertLayer(LevelDocument::MakeLayer("Back"), 1);
    window->RefreshLayerList();
    list.selected = 1;
    window->OnLayerSelected();
    EXPECT_EQ(window->GetActiveLayerIndex(), 1);
    EXPECT_EQ(log, (std::vector<std::string>{"layer"}));

    window->SetActiveLayer(window->GetLayer(0));
    EXPECT_EQ(list.selected, 0);
    EXPECT_EQ(window->GetActiveLayerIndex(), 0);

    window->ToggleActiveLayerLocked();
    EXPECT_TRUE(window->GetLayer(0)->IsLocked());
    EXPECT_EQ(list.redraws, 1);

    // A hidden layer stays hidden when it moves.
    window->SetLayerVisible(1, false);
    window->SwapLayers(0, 1);
    EXPECT_EQ(window->GetLayer(0)->GetName(), "Back");
    EXPECT_FALSE(window->IsLayerVisible(0));
    EXPECT_TRUE(window->IsLayerVisible(1));
}

TEST_F(EditorLevelWindowGlTest, NewLevelScrollsOverItsGridWithTheMarginAndStartsCentred)
{
    EditorWindow* window = MakeLevelWindow(wxSize(400, 300));
    // In game units: 4096 level pixels.
    EXPECT_EQ(window->GetView().GetSceneBounds(), Qel::Aabb2(0, 0, 16, 16));
    EXPECT_EQ(window->GetView().GetScrollMargin(), Qel::Vector2(16, 16));
    EXPECT_EQ(window->GetView().GetVisibleRect().GetCenter(), Qel::Vector2(8, 8));
    // Zoom 1: a level pixel is a pixel; the scrollbars count level pixels.
    EXPECT_EQ(window->GetView().GetVisibleRect().GetSize(), Qel::Vector2(400.0f / 256.0f, 300.0f / 256.0f));
    EXPECT_EQ(window->GetScrollRange(wxHORIZONTAL), 4096 * 3);
    EXPECT_EQ(window->GetScrollThumb(wxHORIZONTAL), 400);
    // The main layer maps one to one, a slower layer through its own view.
    const Layer& main = *window->GetDocument().GetMainLayer();
    EXPECT_EQ(window->GetLayerTransform(main), Qel::Matrix32::Identity());
    EXPECT_EQ(window->ScreenToLayer({0, 0}, main), window->GetView().GetViewOrigin());
    auto back = LevelDocument::MakeLayer("Back");
    back->SetSpeedFactor(0.5f);
    EXPECT_EQ(window->LayerToWorld(window->ScreenToLayer({100, 50}, *back), *back),
              window->GetView().ScreenToWorld(100, 50));
    window->Paint();
    EXPECT_EQ(main.GetBounds(), window->GetView().GetVisibleRect());
}

// Input through the toolkit's simulator, as a user gives it: the tool gets clicks and keys, but
// none while Space pans the view.
TEST_F(EditorLevelWindowGlTest, ToolGetsNoInputWhileSpacePans)
{
    EditorWindow* window = MakeLevelWindow(wxSize(400, 300));
    window->GetView().SetSceneBounds({-80, -80, 80, 80});
    window->ScrollTo({0, 0});
    frame->Raise();
    window->SetFocus();
    QelTest::PumpToolkitUntil([&] { return window->HasFocus(); });
    ASSERT_TRUE(window->HasFocus());
    const wxPoint origin = window->ClientToScreen(wxPoint(0, 0));
    wxUIActionSimulator input;

    input.MouseMove(origin + wxPoint(100, 100));
    input.MouseDown();
    input.MouseUp();
    QelTest::PumpToolkitUntil([&] { return std::count(log.begin(), log.end(), "up") == 1; });
    EXPECT_EQ(std::count(log.begin(), log.end(), "down"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "up"), 1);
    EXPECT_EQ(window->GetView().GetViewOrigin(), Qel::Vector2(0, 0));

    log.clear();
    input.KeyDown(WXK_SPACE);
    QelTest::PumpToolkitUntil([&] { return window->IsPanning(); });
    ASSERT_TRUE(window->IsPanning());
    input.MouseDown();
    input.MouseMove(origin + wxPoint(140, 130));
    input.MouseUp();
    // 40 and 30 level pixels.
    const Qel::Vector2 panned(-40.0f / 256.0f, -30.0f / 256.0f);
    QelTest::PumpToolkitUntil([&] { return window->GetView().GetViewOrigin() == panned; });
    EXPECT_EQ(window->GetView().GetViewOrigin(), panned);
    input.KeyUp(WXK_SPACE);
    QelTest::PumpToolkitUntil([&] { return !window->IsPanning(); });
    EXPECT_FALSE(window->IsPanning());
    EXPECT_EQ(log, std::vector<std::string>{});

    // After the pan the tool has the input again.
    input.MouseMove(origin + wxPoint(150, 150));
    input.Char('a');
    QelTest::PumpToolkitUntil([&] { return std::count(log.begin(), log.end(), "key up 65") == 1; });
    EXPECT_EQ(std::count(log.begin(), log.end(), "motion"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "key down 65"), 1);
}

TEST_F(EditorLevelWindowGlTest, MenuCommandsReachTheToolEvenWhilePanning)
{
    EditorWindow* window = MakeLevelWindow(wxSize(400, 300));
    Key(window, wxEVT_KEY_DOWN, WXK_SPACE);
    ASSERT_TRUE(window->IsPanning());
    Motion(window, 10, 10, true);
    wxCommandEvent command(wxEVT_MENU, 7);
    Send(window, command);
    Key(window, wxEVT_KEY_UP, WXK_SPACE);
    EXPECT_EQ(log, std::vector<std::string>{"menu 7"});
    EXPECT_FALSE(window->IsPanning());
}

// The demo level's start as the level window shows it and as the game draws the same world
// rectangle: at zoom 1, a level pixel a pixel, the same tiles and graphics in the same places, so
// the graphics' positions are kept as the file holds them; at a wide zoom, the level beyond its
// water shows what the game shows there, the colour the game clears its frame to, and beyond the
// level the editor's grey. Objects and the drifting debris, which the editor shows otherwise than
// the game, are left out of both.
TEST_F(EditorLevelWindowGlTest, DemoLevelLooksAsTheGameDrawsTheSameRectangle)
{
    constexpr int kWidth = 640, kHeight = 400;
    constexpr int kTolerance = 8;             // per channel, of 255
    constexpr double kDifferingShare = 0.002; // of the pixels compared
    const std::string level = "Data/Levels/Level01.vql";
    GameTest::DemoData demo;
    LoadTilesets(false);
    struct Unload {
        ~Unload() { UnloadTilesets(); }
    } unload;

    auto* window = new EditorWindow(frame, wxID_ANY, demo.HostPath(""), &clock);
    window->SetTimerActive(false);
    window->SetClientSize(kWidth, kHeight);
    std::string message;
    ASSERT_TRUE(window->LoadLevel(level, message)) << message;
    ASSERT_EQ(window->GetView().GetZoomIndex(), 7);
    LevelDocument& document = window->GetDocument();
    // From the avatar's start to the left, to the first rock: water, rock and the graphics on it.
    const Layer& main = *document.GetMainLayer();
    const TileGrid& grid = *main.GetGrid();
    const float cell = main.GetTileSize();
    const Qel::Vector2 start = window->GetView().GetVisibleRect().GetCenter();
    const int row = int(std::floor(start.y / cell)) - grid.GetOffsetY();
    int column = int(std::floor(start.x / cell)) - grid.GetOffsetX();
    const auto rock = [&](int x) {
        for (int k = 0; k < TileGrid::LayerCount; ++k)
            if (TileGrid::GetTilesetIndex(grid.GetCode(x, row, k)) != 0)
                return true;
        return false;
    };
    while (column > 0 && !rock(column))
        --column;
    ASSERT_GT(column, 0) << "no rock left of the start";
    document.GetObjectVisuals().SetVisible(false);
    for (size_t i = 0; i < document.GetLayerCount(); ++i)
        document.GetLayer(i)->GetDebris()->SetCount(0);
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);

    const Qel::Color backdrop(EditorWindow::LevelBackdrop);
    const auto isBackdrop = [&](const wxImage& image, int x, int y) {
        return std::max({std::abs(image.GetRed(x, y) - backdrop.GetRed()), std::abs(image.GetGreen(x, y) - backdrop.GetGreen()),
                         std::abs(image.GetBlue(x, y) - backdrop.GetBlue())}) <= kTolerance;
    };
    struct Case {
        int zoomIndex;
        // The whole level in view, in the centre, with parts of it beyond its water; otherwise the
        // rock left of the start in the centre.
        bool wholeLevel;
    };
    for (const Case& c : {Case{7, false}, Case{0, true}}) {
        const float zoom = RenderView::ZoomTable[size_t(c.zoomIndex)];
        SCOPED_TRACE("zoom " + std::to_string(zoom));
        window->SetZoom(c.zoomIndex);
        ASSERT_EQ(window->GetView().GetZoomIndex(), c.zoomIndex);
        window->SetViewCenter(c.wholeLevel ? window->GetView().GetSceneBounds().GetCenter()
                                           : Qel::Vector2(float(column + 1 + grid.GetOffsetX()) * cell, start.y));
        window->ScrollTo(window->GetView().GetViewOrigin());
        Tick(window);
        window->NotifyIdle();
        window->Paint();
        const wxImage editor = window->GetFrame().ConvertToImage();
        ASSERT_EQ(editor.GetWidth(), kWidth);
        ASSERT_EQ(editor.GetHeight(), kHeight);

        const Qel::Aabb2 visible = window->GetView().GetVisibleRect();
        const Qel::Vector2 centre = visible.GetCenter();
        const std::string picture = demo.HostPath("GameLayers.png");
        const QelTest::ChildResult game = QelTest::RunChild(
            {QEL_GAME_LAYER_PICTURE, demo.HostPath(""), level, std::to_string(Pixels::FromGameUnits(centre.x)),
             std::to_string(Pixels::FromGameUnits(centre.y)), std::to_string(kWidth), std::to_string(kHeight), picture,
             std::to_string(zoom)});
        ASSERT_TRUE(game.exited && game.code == 0) << game.code << " " << game.err;
        wxImage expected;
        ASSERT_TRUE(expected.LoadFile(picture, wxBITMAP_TYPE_PNG));
        ASSERT_EQ(expected.GetWidth(), kWidth);
        ASSERT_EQ(expected.GetHeight(), kHeight);

        // The pixels of the level; the game knows nothing of the editor's grey beyond it.
        const Qel::Aabb2& bounds = window->GetView().GetSceneBounds();
        const auto inLevel = [&](int x, int y) {
            const float worldX = visible.min.x + (float(x) + 0.5f) / kWidth * (visible.max.x - visible.min.x);
            const float worldY = visible.min.y + (float(y) + 0.5f) / kHeight * (visible.max.y - visible.min.y);
            return worldX > bounds.min.x && worldX < bounds.max.x && worldY > bounds.min.y && worldY < bounds.max.y;
        };
        // Where the game's layers draw nothing, its frame shows its clear colour: the editor shows
        // the same in the level, its grey beyond. At the wide zoom the tiles' fine pattern is
        // sampled otherwise by the two pictures, so that only those places are compared there.
        int compared = 0, differing = 0, shown = 0, empty = 0, backdropShown = 0, beyond = 0, grey = 0;
        std::string first;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const bool gameEmpty = isBackdrop(expected, x, y);
                if (!inLevel(x, y)) {
                    beyond += gameEmpty;
                    grey += gameEmpty && editor.GetRed(x, y) == 0x80 && editor.GetGreen(x, y) == 0x80 &&
                            editor.GetBlue(x, y) == 0x80;
                    continue;
                }
                shown += !gameEmpty;
                empty += gameEmpty;
                backdropShown += gameEmpty && isBackdrop(editor, x, y);
                if (c.wholeLevel)
                    continue;
                ++compared;
                const int d = std::max({std::abs(editor.GetRed(x, y) - expected.GetRed(x, y)),
                                        std::abs(editor.GetGreen(x, y) - expected.GetGreen(x, y)),
                                        std::abs(editor.GetBlue(x, y) - expected.GetBlue(x, y))});
                if (d > kTolerance && differing++ == 0)
                    first = std::to_string(x) + ", " + std::to_string(y);
            }
        // The level shows something there, not only the backdrop.
        EXPECT_GT(shown, kWidth * kHeight / 8);
        if (c.wholeLevel) {
            EXPECT_GT(empty, kWidth * kHeight / 1000) << "no part of the level beyond its water is in view";
            EXPECT_GT(beyond, kWidth * kHeight / 4);
        }
        // All but the edges of what the layers draw, a few pixels wide at the wide zoom, and the
        // level's outline.
        EXPECT_GE(backdropShown, empty * 0.8) << "in the level beyond its water";
        EXPECT_GE(grey, beyond - 2 * (kWidth + kHeight)) << "beyond the level";
        EXPECT_LE(differing, int(kDifferingShare * compared))
            << "pixels differ by more than " << kTolerance << ", the first at " << first;
        if (HasFailure()) {
            const std::string actual = ::testing::TempDir() + "EditorLevel01.png";
            editor.SaveFile(actual, wxBITMAP_TYPE_PNG);
            expected.SaveFile(::testing::TempDir() + "GameLevel01.png", wxBITMAP_TYPE_PNG);
            ADD_FAILURE() << "the pictures are in " << ::testing::TempDir();
            return;
        }
    }
}

} // namespace

namespace {

// A tool that hands over to a recording tool from its own click handler, then still writes down
// that it was alive.
class HandingOverState : public EditorState {
public:
    HandingOverState(EditorWindow& window, std::vector<std::string>& log) : EditorState(window), log(log) {}
    ~HandingOverState() override { log.push_back("handing-over tool deleted"); }
    void OnMouseDown(wxMouseEvent&) override
    {
        GetWindow().SetState(std::make_unique<RecordingState>(GetWindow(), log));
        log.push_back("handed over");
    }

private:
    std::vector<std::string>& log;
};

TEST_F(EditorLevelWindowGlTest, AToolReplacedFromItsOwnHandlerGoesOnceTheHandlerReturned)
{
    EditorWindow* window = MakeLevelWindow(wxSize(400, 300));
    window->SetState(std::make_unique<HandingOverState>(*window, log));
    log.clear();
    wxMouseEvent down(wxEVT_LEFT_DOWN);
    down.SetEventObject(window);
    window->ProcessWindowEvent(down);
    EXPECT_EQ(log, (std::vector<std::string>{"activate", "handed over", "handing-over tool deleted"}));
    log.clear();
    window->ProcessWindowEvent(down);
    EXPECT_EQ(log, (std::vector<std::string>{"down"}));
}

TEST_F(EditorLevelWindowGlTest, LayerCommandsAreUndoneAndRedone)
{
    EditorWindow* window = MakeLevelWindow(wxSize(400, 300));
    EXPECT_FALSE(window->CanUndo());
    window->GetDocument().InsertLayer(LevelDocument::MakeLayer("Back"), 1);
    window->SetLayerVisible(1, false);
    window->SetActiveLayer(window->GetLayer(1));
    const auto names = [&] {
        std::string text;
        for (const auto& row : list.rows)
            text += row.name + (row.shown ? " " : "(hidden) ");
        return text;
    };

    window->MoveLayerUp();
    EXPECT_EQ(names(), "Back(hidden) Main layer ");
    EXPECT_EQ(list.selected, 0);
    window->DuplicateLayer();
    EXPECT_EQ(names(), "Back(hidden) Main layer Back copy ");
    EXPECT_EQ(window->GetActiveLayerIndex(), 2);
    window->SetActiveLayer(window->GetLayer(0));
    window->DeleteLayer();
    EXPECT_EQ(names(), "Main layer Back copy ");

    window->Undo();
    EXPECT_EQ(window->GetLayer(0)->GetName(), "Back");
    EXPECT_EQ(window->GetActiveLayerIndex(), 0);
    window->Undo();
    window->Undo();
    EXPECT_EQ(names(), "Main layer Back(hidden) ");
    EXPECT_EQ(window->GetActiveLayerIndex(), 1);
    EXPECT_EQ(list.selected, 1);
    EXPECT_FALSE(window->CanUndo());
    window->Redo();
    window->Redo();
    window->Redo();
    EXPECT_EQ(list.rows.size(), 2u);
    EXPECT_EQ(window->GetLayer(1)->GetName(), "Back copy");
    EXPECT_FALSE(window->CanRedo());
}

} // namespace

namespace {

// A mouse event at a pixel of the window, with the left button held or not.
wxMouseEvent MouseAt(EditorWindow* window, wxEventType type, int x, int y, bool leftHeld)
{
    wxMouseEvent event(type);
    event.SetEventObject(window);
    event.SetPosition(wxPoint(x, y));
    event.SetLeftDown(leftHeld);
    return event;
}

TEST_F(EditorLevelWindowGlTest, TheTileBrushPaintsOncePerVertexEnteredAndShowsTheVertex)
{
    auto* window = new EditorWindow(frame, wxID_ANY, "", &clock);
    window->SetTimerActive(false);
    window->SetClientSize(wxSize(400, 300));
    ASSERT_EQ(window->NewLevel(64, 64, 32.0f), "");
    std::string status;
    int brush = 0;
    int released = 0;
    window->SetState(std::make_unique<EditTilesetState>(
        *window, uint8_t(1),
        EditTilesetState::Hooks{[&] { return brush; }, [&](const std::string& text) { status = text; },
                                [&] { ++released; }}));
    const Layer& main = *window->GetDocument().GetMainLayer();
    const auto vertexAt = [&](int x, int y) {
        return TileBrush::VertexAt(window->ScreenToLayer({float(x), float(y)}, main), 32.0f).value();
    };
    const auto send = [&](wxMouseEvent event) { window->ProcessWindowEvent(event); };

    send(MouseAt(window, wxEVT_MOTION, 200, 150, false));
    const Qel::IntVector2 first = vertexAt(200, 150);
    EXPECT_EQ(status, Qel::Sprintf("vertex: %d, %d", first.x, first.y));
    EXPECT_FALSE(window->CanUndo());

    send(MouseAt(window, wxEVT_LEFT_DOWN, 200, 150, true));
    EXPECT_EQ(window->GetUndoStack().GetSize(), 1u);
    // Within the same vertex nothing more; into the next one, a dab each.
    const int inSame = vertexAt(201, 151) == first ? 201 : 199;
    send(MouseAt(window, wxEVT_MOTION, inSame, 150, true));
    EXPECT_EQ(window->GetUndoStack().GetSize(), 1u);
    for (int x = 200; x <= 200 + 3 * 32; x += 8)
        send(MouseAt(window, wxEVT_MOTION, x, 150, true));
    const int entered = vertexAt(200 + 3 * 32, 150).x - first.x;
    EXPECT_EQ(window->GetUndoStack().GetSize(), size_t(1 + entered));
    const TileGrid& grid = *main.GetGrid();
    EXPECT_EQ(grid.GetCornerRow(first.y)[first.x], 1);

    // The large brush paints 5 x 5 vertices in one step; undo takes it back.
    brush = 2;
    send(MouseAt(window, wxEVT_MOTION, 200, 150 + 5 * 32, false));
    send(MouseAt(window, wxEVT_LEFT_DOWN, 200, 150 + 5 * 32, true));
    const Qel::IntVector2 big = vertexAt(200, 150 + 5 * 32);
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            EXPECT_EQ(grid.GetCornerRow(big.y + dy)[big.x + dx], 1) << dx << " " << dy;
    window->Undo();
    EXPECT_EQ(grid.GetCornerRow(big.y - 2)[big.x - 2], 0);

    // The right button hands back to the plain tool.
    wxMouseEvent right = MouseAt(window, wxEVT_RIGHT_DOWN, 10, 10, false);
    right.SetRightDown(true);
    send(right);
    EXPECT_EQ(released, 1);
    EXPECT_EQ(dynamic_cast<EditTilesetState*>(&window->GetState()), nullptr);
}

} // namespace

namespace {

std::string LevelText(const LevelDocument& document)
{
    Qel::MemoryStream stream(0, Qel::MemoryStream::AutoResize);
    document.Write(stream);
    return std::string(reinterpret_cast<const char*>(stream.GetData()), size_t(stream.GetSize()));
}

// Shrinking is a step of the history: undone after it, a dab painted before it restores the cells
// it painted, so undoing both gives the level back, and redoing both the shrunk level.
TEST_F(EditorLevelWindowGlTest, ShrinkIsUndoneAndRedoneWithTheTilesPaintedBeforeIt)
{
    auto* window = new EditorWindow(frame, wxID_ANY, "", &clock);
    window->SetTimerActive(false);
    window->SetClientSize(wxSize(400, 300));
    ASSERT_EQ(window->NewLevel(64, 64, 32.0f), "");
    window->SetState(std::make_unique<EditTilesetState>(
        *window, uint8_t(1), EditTilesetState::Hooks{[] { return 0; }, [](const std::string&) {}, [] {}}));
    const std::string empty = LevelText(window->GetDocument());
    wxMouseEvent down = MouseAt(window, wxEVT_LEFT_DOWN, 200, 150, true);
    window->ProcessWindowEvent(down);
    wxMouseEvent up = MouseAt(window, wxEVT_LEFT_UP, 200, 150, false);
    window->ProcessWindowEvent(up);
    ASSERT_EQ(window->GetUndoStack().GetSize(), 1u);
    const std::string painted = LevelText(window->GetDocument());
    ASSERT_TRUE(painted != empty);

    window->ShrinkUnusedSpace();
    EXPECT_EQ(window->GetUndoStack().GetSize(), 2u);
    const std::string shrunk = LevelText(window->GetDocument());

    window->Undo();
    EXPECT_TRUE(LevelText(window->GetDocument()) == painted);
    window->Undo();
    EXPECT_TRUE(LevelText(window->GetDocument()) == empty);
    window->Redo();
    window->Redo();
    EXPECT_TRUE(LevelText(window->GetDocument()) == shrunk);
}

} // namespace
