// The cursor manager in the frame: the cursor under each pointer loops at the pointer, a replaced
// one fades out and is deleted when its fade stops, each pointer keeps its own list, and the first
// pointer's system cursor is made from the cursor scene's "SystemCursor" image.

#include "ControlFrameSupport.h"
#include "StandInActors.h"
#include "TempFolder.h"

#include "QelEngine/Common/BundleSystem.h"
#include "QelEngine/Common/Image.h"
#include "QelEngine/Platforms/Win32/Win32Application.h"
#include "QelEngine/PyraSources/ImageFiles.h"

#include "Host/Os/Cursor.h"
#include "Support/VectorNear.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using QelTest::AddChild;
using QelTest::MakeMarker;
using Qel::Graphic;
using Qel::MarkerCommand;
using Qel::Scene;
using Qel::Vector2;
using Log = std::vector<std::string>;

class CursorInputGlTest : public QelTest::ControlFrameTest {
protected:
    // A cursor scene of the skin: "Loop" runs frames 0 to 4 and starts again, "FadeOut" runs
    // frames 10 to 14 (200 ms) and stops. A probe inside shows where it is drawn.
    Scene* AddCursorScene(const std::string& name)
    {
        auto* cursor = AddChild<Scene>(Skin(), name);
        cursor->GetMarkers().Add(MakeMarker("Loop", 0));
        cursor->GetMarkers().Add(MakeMarker("LoopEnd", 4, MarkerCommand::GoTo, "Loop"));
        cursor->GetMarkers().Add(MakeMarker("FadeOut", 10));
        cursor->GetMarkers().Add(MakeMarker("FadeEnd", 14, MarkerCommand::Stop));
        AddChild<StandIn::Probe>(*cursor, name);
        return cursor;
    }

    // A 100 x 100 area of the root at (x, 0) that shows the cursor on the pointers.
    Graphic* AddArea(float x, const std::string& cursor, std::initializer_list<int> pointers = {0})
    {
        auto* area = AddChild<Graphic>(Root(), cursor + " area");
        area->SetPosition(Vector2(x, 0));
        area->SetSize(Vector2(100, 100));
        for (int pointer : pointers)
            area->SetCursor(pointer, cursor);
        return area;
    }

    // The pointer's cursor scenes by name, oldest first.
    Log Scenes(int pointer)
    {
        Log names;
        for (const auto& cursor : Cursors().GetCursorScenes(pointer))
            names.push_back(cursor->GetName() + (cursor->GetFrame() >= 10 ? " fading" : " looping"));
        return names;
    }

    Qel::Win32::Application& Shell() { return dynamic_cast<Qel::Win32::Application&>(app); }
};

TEST_F(CursorInputGlTest, TheCursorUnderThePointerLoopsAndTheOnesItReplacedFadeOut)
{
    AddCursorScene("Arrow");
    AddCursorScene("Hand");
    AddArea(0, "Arrow", {0, 1});
    const Graphic* handArea = AddArea(200, "Hand", {0, 1});
    RunFrame();
    EXPECT_EQ(Scenes(0), Log{});

    MoveTo(50, 50);
    EXPECT_EQ(Scenes(0), (Log{"Arrow looping"}));
    const Graphic& arrow = *Cursors().GetCursorScenes(0).back();
    EXPECT_VEC(arrow.GetPosition(), 50, 50, 0);
    // It loops for as long as it is under the pointer, following it.
    RunFrames(30);
    EXPECT_TRUE(arrow.IsPlaying());
    EXPECT_LT(arrow.GetFrame(), 5);
    MoveTo(60, 70);
    EXPECT_VEC(arrow.GetPosition(), 60, 70, 0);

    // Two quick changes leave two fading cursors and the new one looping on top.
    MoveTo(250, 50);
    MoveTo(50, 50);
    EXPECT_EQ(Scenes(0), (Log{"Arrow fading", "Hand fading", "Arrow looping"}));
    StandIn::Probe::Log().clear();
    Cursors().Render();
    EXPECT_EQ(StandIn::Probe::Log(), (Log{"render Arrow", "render Hand", "render Arrow"}));
    for (const auto& cursor : Cursors().GetCursorScenes(0))
        EXPECT_VEC(cursor->GetPosition(), 50, 50, 0);
    // The fades take 200 ms from their start.
    RunFrames(17);
    EXPECT_EQ(Scenes(0).size(), 3u);
    RunFrames(2);
    EXPECT_EQ(Scenes(0), (Log{"Arrow looping"}));

    // No cursor under the pointer: the last one fades and none follows.
    MoveTo(500, 300);
    EXPECT_EQ(Scenes(0), (Log{"Arrow fading"}));
    RunFrames(20);
    EXPECT_EQ(Scenes(0), Log{});
    EXPECT_EQ(Cursors().GetActiveCursor(0), 0);

    // Each pointer has its own list; only active pointers are drawn.
    const int32_t hand = handArea->GetCursorId(1);
    ASSERT_NE(hand, 0);
    Cursors().SetActiveCursor(1, hand);
    Cursors().SetActiveCursor(1, hand); // the same id: nothing new
    EXPECT_EQ(Scenes(1), (Log{"Hand looping"}));
    EXPECT_EQ(Scenes(0), Log{});
    StandIn::Probe::Log().clear();
    Cursors().Render();
    EXPECT_EQ(StandIn::Probe::Log(), Log{});
    // An id that is not registered only fades the shown cursor out.
    Cursors().SetActiveCursor(1, 9999);
    EXPECT_EQ(Scenes(1), (Log{"Hand fading"}));
    Cursors().Clear();
    EXPECT_EQ(Scenes(1), Log{});
}

TEST_F(CursorInputGlTest, ThePointersSystemCursorIsTheImageOfItsCursorScene)
{
    QelTest::TempFolder folder;
    const Qel::Testing::Bytes rgba(8 * 4 * 4, 0xFF);
    const Qel::Testing::Bytes png = Qel::Testing::MakePng(8, 4, PNG_COLOR_TYPE_RGBA, 8, rgba);
    folder.Write("cursorskin/pointer.png", std::string(png.begin(), png.end()));
    Qel::BundleSystem::Instance().MountPlainBundle(folder.Path());
    Skin().SetBasePath("cursorskin/");

    Scene* arrow = AddCursorScene("Arrow");
    auto* image = AddChild<Qel::Image>(*arrow, "SystemCursor");
    image->SetTexturePath("pointer.png");
    image->SetSize(Vector2(8, 4));
    image->SetPivot(Vector2(0.5f, 0.75f));
    AddChild<Graphic>(*arrow, "StandardCursor");
    AddCursorScene("Plain");
    const Graphic* arrowArea = AddArea(0, "Arrow");
    AddArea(200, "Plain");
    RunFrame();

    MoveTo(50, 50);
    const Host::Os::Cursor* system = Shell().GetCurrentCursor();
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->Width(), 8);
    EXPECT_EQ(system->HotX(), 4); // 8 x 0.5
    EXPECT_EQ(system->HotY(), 3); // 4 x 0.75
    // The scene's own picture and its standard cursor stay hidden: the system draws the pointer.
    const Graphic& shown = *Cursors().GetCursorScenes(0).back();
    auto visible = [&shown](const char* name) {
        return Qel::DynamicCast<Graphic>(shown.FindChild(name, true))->GetVisible();
    };
    EXPECT_FALSE(visible("SystemCursor"));
    EXPECT_FALSE(visible("StandardCursor"));

    // A cursor scene without the image restores no picture: the blank pointer.
    MoveTo(250, 50);
    ASSERT_NE(Shell().GetCurrentCursor(), nullptr);
    EXPECT_EQ(Shell().GetCurrentCursor()->Pixels(), std::vector<uint32_t>(16 * 16, 0u));

    // With the mode off the scene draws its standard cursor itself.
    Cursors().SetSystemCursorMode(false);
    MoveTo(50, 50);
    EXPECT_EQ(Shell().GetCurrentCursor()->Pixels(), std::vector<uint32_t>(16 * 16, 0u));
    const Graphic& own = *Cursors().GetCursorScenes(0).back();
    EXPECT_FALSE(Qel::DynamicCast<Graphic>(own.FindChild("SystemCursor", true))->GetVisible());
    EXPECT_TRUE(Qel::DynamicCast<Graphic>(own.FindChild("StandardCursor", true))->GetVisible());

    // Other pointers never set the system cursor.
    Cursors().SetSystemCursorMode(true);
    const Host::Os::Cursor* before = Shell().GetCurrentCursor();
    Cursors().SetActiveCursor(1, arrowArea->GetCursorId(0));
    EXPECT_EQ(Shell().GetCurrentCursor(), before);
}

} // namespace
