// The in-game map over a level of the test harness, with the demo's map scene: where the map, the
// avatar and the goal go for tile sizes, camera centres and pans; the goal's kind; dragging and
// what closes the map; a level without a tile grid.

#include "src/Game/Screens/IngameMapScreen.h"

#include "Support/DemoScreen.h"
#include "Support/SceneLibraries.h"
#include "Support/TestLevel.h"

#include "src/Common/Clipper.h"
#include "src/Common/TileGrid.h"
#include "src/Common/TileRenderer.h"
#include "src/Game/Avatar.h"
#include "src/Game/Exit.h"
#include "src/Game/FriendsHouse.h"
#include "src/Game/Level.h"

#include "QelEngine/Common/Application.h"
#include "QelEngine/Common/Button.h"
#include "QelEngine/Common/InputEvent.h"
#include "QelEngine/Common/InputSystem.h"
#include "QelEngine/Common/StringUtils.h"
#include "QelEngine/Common/VirtualInputDevice.h"

#include "Support/ActorMarkers.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace IngameMapScreenTests {

using GameTest::TestLevel;

namespace {

using GameTest::MarkerAtFrame;

void WriteMapScene()
{
    TestLevel::WriteFile("Shell/MapScreen.scene",
                         GameTest::ReadWholeFile(std::string(PELAMIRA_DATA_SOURCE_DIR) + "/Shell/MapScreen.scene"));
}

// The pointer of the first virtual device on a logical screen of 1024 x 768 as large as the
// window, both put back at the end. Reading the pointer needs the device's window.
class PointerKept {
public:
    PointerKept()
    {
        Qel::Application& app = Qel::Application::Instance();
        m_screen = app.screenRectangle;
        app.screenRectangle = Qel::Aabb2(0.0f, 0.0f, 1024.0f, 768.0f);
    }
    ~PointerKept()
    {
        Set(m_saved);
        Qel::Application::Instance().screenRectangle = m_screen;
    }
    PointerKept(const PointerKept&) = delete;
    PointerKept& operator=(const PointerKept&) = delete;

    static Qel::Vector2 Get() { return Qel::InputSystem::Instance().GetVirtualDevice(0).GetPointerPosition(); }
    // In window pixels, which are logical ones here.
    static void Set(const Qel::Vector2& at)
    {
        Qel::VirtualInputDevice& device = Qel::InputSystem::Instance().GetVirtualDevice(0);
        device.SetAxisValue("X", at.x);
        device.SetAxisValue("Y", at.y);
    }

private:
    static Qel::Vector2 Axes()
    {
        const Qel::VirtualInputDevice& device = Qel::InputSystem::Instance().GetVirtualDevice(0);
        return {device.GetAxis("X").value, device.GetAxis("Y").value};
    }
    Qel::Vector2 m_saved = Axes();
    Qel::Aabb2 m_screen;
};

// A cave of 8 x 8 corners (or none: no tile grid) with the avatar at (3, 3), and the map made over
// it once started.
class IngameMapGlTest : public ::testing::Test {
protected:
    explicit IngameMapGlTest(bool withGrid = true)
    {
        WriteMapScene();
        if (withGrid)
            test.Corners({"........", "........", "........", "........", "#########", "........#", "........#",
                          "........#"});
        else
            test.Corners({});
        test.PlaceAvatar({3.0f, 3.0f});
    }
    IngameMapScreen& Open()
    {
        if (!test.level)
            test.Start();
        map = std::make_unique<IngameMapScreen>(*test.level);
        return *map;
    }
    static Qel::Vector2 PointerNow() { return PointerKept::Get(); }
    static void Pointer(const Qel::Vector2& at) { PointerKept::Set(at); }
    void Button(int type, int device = 0)
    {
        map->OnInput(Qel::InputEvent(type, "VIRTUAL", device, "BUTTON_A"));
    }

    PointerKept pointer;
    TestLevel test{TestLevel::WithDevice, 1024, 768};
    std::unique_ptr<IngameMapScreen> map;
};

} // namespace

// The clipper takes the placeholder's place, holding the markers and the tile renderer; the map's
// scale is 25 pixels a tile, the shown centre the camera's map point less the pan, rounded to the
// pixel's centre, and the tiles and the avatar are placed around it.
TEST(IngameMapScreenGlTest, MapAvatarAndPanAreWhereTheTileSizeCameraAndPanPutThem)
{
    struct Case {
        float cellSize; // world units: 256 level pixels a unit
        Qel::Vector2 camera, pan;
        Qel::Vector2 shown, tiles;
    };
    // The clipper is 900 x 600, its centre (450, 300); the avatar stands 1.2 and 2.2 cells in,
    // 30.5 and 55.5 map pixels from the map's origin.
    const Case cases[] = {
        {1.0f, {3.0f, 3.0f}, {0, 0}, {75.5f, 75.5f}, {374.5f, 224.5f}},
        {1.0f, {10.21f, -2.72f}, {0, 0}, {255.5f, -67.5f}, {194.5f, 367.5f}},
        {1.0f, {3.0f, 3.0f}, {30.0f, -12.0f}, {45.5f, 87.5f}, {404.5f, 212.5f}},
        {25.0f / 256.0f, {0.5f, 0.25f}, {0, 0}, {128.5f, 64.5f}, {321.5f, 235.5f}}, // tiles of 25 pixels
        {2.0f, {10.0f, 20.0f}, {10.0f, -20.0f}, {115.5f, 270.5f}, {334.5f, 29.5f}},  // of 512 pixels
        {0.7f, {2.0f, 1.0f}, {0, 0}, {71.5f, 36.5f}, {378.5f, 263.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Qel::Sprintf("cell %g, camera (%g, %g), pan (%g, %g)", c.cellSize, c.camera.x, c.camera.y,
                                  c.pan.x, c.pan.y));
        PointerKept pointer;
        TestLevel level(TestLevel::WithDevice, 1024, 768);
        PointerKept::Set({0.0f, 0.0f});
        WriteMapScene();
        level.Corners({"....", "....", "....", "...."}, c.cellSize);
        level.PlaceAvatar({1.2f * c.cellSize, 2.2f * c.cellSize});
        level.Start();
        level.level->SetCameraCenter(c.camera);
        IngameMapScreen screen(*level.level);
        // The level file keeps the cell size to five decimals.
        EXPECT_NEAR(screen.GetScale(), 25.0f / c.cellSize, 0.01f);
        ASSERT_NE(screen.GetClipper(), nullptr);
        EXPECT_EQ(screen.GetClipper()->GetSize(), Qel::Vector2(900.0f, 600.0f));
        EXPECT_EQ(screen.GetClipper()->GetPosition(), Qel::Vector2(62.0f, 84.0f));
        // A drag by the pan: pressed at the origin, let go at the pan.
        screen.OnInput(Qel::InputEvent(Qel::ButtonPressed, "VIRTUAL", 0, "BUTTON_A"));
        PointerKept::Set(c.pan);
        screen.Update(0);
        screen.OnInput(Qel::InputEvent(Qel::ButtonReleased, "VIRTUAL", 0, "BUTTON_A"));
        PointerKept::Set({500.0f, 500.0f});
        screen.Update(0);
        EXPECT_EQ(screen.GetPan(), c.pan) << "the pan stays where the drag ended";
        EXPECT_EQ(screen.GetShownCentre(), c.shown);
        EXPECT_EQ(screen.GetTileRenderer()->GetPosition(), c.tiles);
        EXPECT_EQ(screen.GetAvatarMarker()->GetPosition(), c.tiles + Qel::Vector2(30.5f, 55.5f));
    }
}

// Tiles show only in the cells the level marks as seen or visited; the renderer draws the grid
// through that mask at 25 pixels a cell.
TEST_F(IngameMapGlTest, TheClipperHoldsTheMarkersAndTheMaskedTileRenderer)
{
    IngameMapScreen& screen = Open();
    Clipper* clipper = screen.GetClipper();
    const Qel::Actor* placeholder = screen.FindChild("_MapPlaceholder", true);
    EXPECT_TRUE(placeholder == nullptr || placeholder->IsQueuedForDeletion());
    ASSERT_EQ(clipper->GetChildren().GetCount(), 3u);
    EXPECT_EQ(clipper->GetChildren().Get(0), screen.GetAvatarMarker());
    EXPECT_EQ(clipper->GetChildren().Get(1), screen.GetGoalMarker());
    EXPECT_EQ(clipper->GetChildren().Get(2), screen.GetTileRenderer());
    EXPECT_EQ(screen.FindChild("Avatar", false), nullptr) << "the markers left the screen";
    TileRenderer& tiles = *screen.GetTileRenderer();
    EXPECT_TRUE(tiles.GetMapMode());
    EXPECT_EQ(tiles.GetCellSize(), 25.0f);
    EXPECT_EQ(tiles.GetGrid(), test.level->GetMainGrid());
    EXPECT_TRUE(screen.IsModal());
    EXPECT_FALSE(Qel::DynamicCast<Qel::Graphic>(screen.GetChild("BtnMenu", true))->GetVisible())
        << "the menu button is for touch screens";
}

// The goal marker plays its kind only when the kind changes, and keeps its place without a goal.
TEST_F(IngameMapGlTest, TheGoalMarkerShowsTheGoalsKind)
{
    test.Start();
    auto* house = test.Add<FriendsHouse>({5.0f, 2.0f}, "house");
    auto* exit = test.Add<Exit>({1.0f, 1.0f}, "exit");
    house->SetCount(2);
    house->Update(0.01f);
    ASSERT_TRUE(house->IsDoorClosed());
    IngameMapScreen& screen = Open();
    Qel::Graphic& goal = *screen.GetGoalMarker();
    EXPECT_EQ(screen.GetGoalKind(), IngameMapScreen::NoGoal);
    const Qel::Vector2 before = goal.GetPosition();
    screen.Update(0);
    EXPECT_EQ(goal.GetPosition(), before) << "no goal, no move";

    test.level->SetGoalTarget(house);
    screen.Update(0);
    EXPECT_EQ(screen.GetGoalKind(), IngameMapScreen::LockedHouse);
    EXPECT_EQ(MarkerAtFrame(goal), "LockedHouse");
    const Qel::Vector2 origin = screen.GetTileRenderer()->GetPosition();
    EXPECT_EQ(goal.GetPosition(), origin + Qel::Vector2(125.5f, 50.5f));
    // The same kind again is not replayed: the marker's timeline is left where it is.
    goal.SetTime(1234);
    screen.Update(0);
    EXPECT_EQ(goal.GetTime(), 1234);

    house->SetCount(0);
    house->Update(0.01f);
    ASSERT_FALSE(house->IsDoorClosed());
    screen.Update(0);
    EXPECT_EQ(MarkerAtFrame(goal), "UnlockedHouse");
    test.level->SetGoalTarget(exit);
    screen.Update(0);
    EXPECT_EQ(screen.GetGoalKind(), IngameMapScreen::ExitGoal);
    EXPECT_EQ(MarkerAtFrame(goal), "Exit");
    EXPECT_EQ(goal.GetPosition(), origin + Qel::Vector2(25.5f, 25.5f));
    test.level->SetGoalTarget(nullptr);
    screen.Update(0);
    EXPECT_EQ(MarkerAtFrame(goal), "None");
}

// A press on "BtnExit" starts no drag; a release anywhere ends one. Each of pointers 0 to 2 is
// followed, and all three down close the map; an event of device 3 changes nothing.
TEST_F(IngameMapGlTest, DragsPointersAndTheCloseRequest)
{
    IngameMapScreen& screen = Open();
    Qel::Actor& exitButton = *screen.GetChild("BtnExit", true);
    Pointer({392.0f, 728.0f});
    ASSERT_TRUE(exitButton.HitTest(PointerNow()));
    Button(Qel::ButtonPressed);
    EXPECT_FALSE(screen.IsDragging());
    EXPECT_FALSE(screen.IsPointerPressed(0));

    Pointer({500.0f, 300.0f});
    Button(Qel::ButtonPressed);
    EXPECT_TRUE(screen.IsDragging());
    Pointer({392.0f, 728.0f});
    Button(Qel::ButtonReleased);
    EXPECT_FALSE(screen.IsDragging()) << "let go over the button";
    EXPECT_EQ(screen.GetPan(), Qel::Vector2(0.0f, 0.0f)) << "no update came between";

    Pointer({500.0f, 300.0f});
    Button(Qel::ButtonPressed, 3);
    for (int pointer = 0; pointer < IngameMapScreen::kPointers; ++pointer)
        EXPECT_FALSE(screen.IsPointerPressed(pointer)) << pointer;
    Button(Qel::ButtonPressed, 0);
    Button(Qel::ButtonPressed, 1);
    screen.Update(0);
    EXPECT_FALSE(screen.IsCloseRequested()) << "two fingers";
    Button(Qel::ButtonPressed, 2);
    screen.Update(0);
    EXPECT_TRUE(screen.IsCloseRequested()) << "three fingers";
    EXPECT_EQ(screen.GetOverlayResult(), 1);
}

// TAB, the pad's BUTTON4 and "BtnExit" ask for the close.
TEST_F(IngameMapGlTest, TabButtonFourAndExitAskToClose)
{
    for (int way = 0; way < 3; ++way) {
        SCOPED_TRACE(way);
        IngameMapScreen& screen = Open();
        EXPECT_FALSE(screen.IsCloseRequested());
        if (way == 0)
            screen.OnInput(Qel::InputEvent(Qel::ButtonPressed, "KEYBOARD", 0, "TAB"));
        else if (way == 1)
            screen.OnInput(Qel::InputEvent(Qel::ButtonPressed, "JOYSTICK", 0, "BUTTON4"));
        else
            Qel::DynamicCast<Qel::Button>(screen.GetChild("BtnExit", true))->NotifyClicked();
        EXPECT_TRUE(screen.IsCloseRequested());
    }
}

// A level whose main layer has no tile grid opens an empty map.
class IngameMapWithoutGridGlTest : public IngameMapGlTest {
protected:
    IngameMapWithoutGridGlTest() : IngameMapGlTest(false) {}
};

TEST_F(IngameMapWithoutGridGlTest, OpensAnEmptyMap)
{
    IngameMapScreen& screen = Open();
    EXPECT_EQ(screen.GetScale(), 0.0f);
    EXPECT_EQ(screen.GetTileRenderer()->GetGrid(), nullptr);
    screen.Update(40);
    EXPECT_EQ(screen.GetShownCentre(), Qel::Vector2(0.5f, 0.5f));
    screen.OnInput(Qel::InputEvent(Qel::ButtonPressed, "KEYBOARD", 0, "TAB"));
    EXPECT_TRUE(screen.IsCloseRequested());
}

// On the demo's first level at its start, the map draws tiles in the cells the avatar has seen or
// visited and nothing elsewhere: drawn without its tile renderer, the frame differs only there.
TEST(IngameMapDrawingGlTest, TilesShowOnlyInTheCellsTheAvatarHasSeen)
{
    constexpr int kWidth = 1024;
    constexpr int kHeight = 768;
    TestLevel test(TestLevel::WithDevice, kWidth, kHeight);
    test.services.windowSize = {kWidth, kHeight};
    const GameTest::DemoLevelData demo;
    GameTest::DemoScreen run(demo);
    run.Frame(40);
    Level& level = run.TheLevel();
    IngameMapScreen map(level);
    map.Update(0);
    Qel::DX8Renderer& renderer = test.Device().renderer;
    auto draw = [&] {
        map.AcquireResources();
        renderer.BeginRenderFrame();
        renderer.ClearScreen(Qel::Color(0xFF000000u));
        renderer.SetProjection2d(Qel::Vector2(0, 0), Qel::Vector2(kWidth, kHeight));
        map.RenderStandalone();
        renderer.EndRenderFrame();
        map.ReleaseResources();
        return test.Device().host.frames.back();
    };
    const std::vector<uint32_t> withTiles = draw();
    map.GetTileRenderer()->SetVisible(false);
    const std::vector<uint32_t> without = draw();

    const TileGrid& grid = *level.GetMainGrid();
    const uint8_t* visited = level.GetVisitedCells();
    ASSERT_NE(visited, nullptr);
    const Qel::Vector2 origin = map.GetClipper()->GetPosition() + map.GetTileRenderer()->GetPosition();
    const Qel::Vector2 clipEnd = map.GetClipper()->GetPosition() + map.GetClipper()->GetSize();
    int seenDrawn = 0;
    int unseenInView = 0;
    for (int y = 0; y < grid.GetHeight(); ++y) {
        for (int x = 0; x < grid.GetWidth(); ++x) {
            // The cell's pixels, two in from its edges, when the clipper shows all of them.
            const int left = int(origin.x + float(x + grid.GetOffsetX()) * 25.0f) + 2;
            const int top = int(origin.y + float(y + grid.GetOffsetY()) * 25.0f) + 2;
            if (left < int(map.GetClipper()->GetPosition().x) || top < int(map.GetClipper()->GetPosition().y) ||
                left + 21 > int(clipEnd.x) || top + 21 > int(clipEnd.y))
                continue;
            bool differs = false;
            for (int py = top; py < top + 21 && !differs; ++py)
                for (int px = left; px < left + 21 && !differs; ++px)
                    differs = withTiles[size_t(py) * kWidth + size_t(px)] != without[size_t(py) * kWidth + size_t(px)];
            if (visited[size_t(y) * size_t(grid.GetWidth()) + size_t(x)] == Level::CellUnknown) {
                ++unseenInView;
                EXPECT_FALSE(differs) << "cell " << x << ", " << y << " was never seen";
            } else {
                seenDrawn += differs ? 1 : 0;
            }
        }
    }
    EXPECT_GT(unseenInView, 100);
    EXPECT_GT(seenDrawn, 10);
}

} // namespace IngameMapScreenTests
