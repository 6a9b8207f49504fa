// The level's frame: its order against a recording, the camera dragged by the avatar and its
// zoom, the conversions between the world and the logical screen, the HUD's goal arrow and
// progress icons, the creatures' line of sight, the map of visited cells and score popups.

#include "Support/TestLevel.h"

#include "src/Common/Layer.h"
#include "src/Common/RenderQueue.h"
#include "src/Common/TileGrid.h"
#include "src/Game/Objects/Creatures/Stem.h"

#include "QelEngine/Common/Scene.h"
#include "Support/VectorNear.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <limits>

namespace LevelFrameTests {

using GameTest::TestCreature;
using GameTest::TestHouse;
using GameTest::TestLevel;
using GameTest::TestProgressElement;
using Qel::Vector2;

constexpr float kTolerance = 1e-4f;

// A graphic that writes its updates into a journal.
class JournalGraphic : public Qel::Graphic {
public:
    explicit JournalGraphic(std::vector<std::string>& journal) : m_journal(journal) {}
    void Update(int32_t timeMs) override { m_journal.push_back("Graphic " + GetName() + " " + std::to_string(timeMs)); }

private:
    std::vector<std::string>& m_journal;
};

// A creature that shows a graphic in pass 2.
class Showing : public Qel::RTTIClass<Showing, TestCreature> {
public:
    static constexpr std::string_view ClassName = "LevelFrameTests::Showing";
    std::unique_ptr<JournalGraphic> graphic;
    void QueueRender(RenderQueue& queue, LightQueue& lights, const Qel::Aabb2& view) override
    {
        TestCreature::QueueRender(queue, lights, view);
        queue.Add(graphic.get(), 2);
    }
};

// A creature that removes itself in its update.
class Doomed : public Qel::RTTIClass<Doomed, TestCreature> {
public:
    static constexpr std::string_view ClassName = "LevelFrameTests::Doomed";
    void Update(float dt) override
    {
        TestCreature::Update(dt);
        Remove();
    }
};

TEST(LevelFrameTest, AFrameRunsInItsOrder)
{
    TestLevel test;
    test.Start();
    test.screen.journal = &test.journal;
    auto* doomed = test.Add<Doomed>({1, 1}, "doomed");
    auto* crab = test.Add<Showing>({2, 2}, "crab");
    crab->graphic = std::make_unique<JournalGraphic>(test.journal);
    crab->graphic->SetName("shell");
    (void)doomed;
    test.journal.clear();

    test.Frame(10);
    // Objects update, the dead one goes (the others forget it), the HUD is placed, the objects
    // queue what they show, and then the tree advances the queued graphics.
    const std::vector<std::string> expected = {
        "Update doomed", "Update crab", "Forget doomed by crab", "HideArrow", "HideTargetIcons", "QueueRender crab",
        "Graphic shell 10",
    };
    EXPECT_EQ(test.journal, expected);
    EXPECT_EQ(test.level->FindObject("doomed"), nullptr);

    // Objects added during the update take part in the same frame; the queue holds this frame's.
    test.journal.clear();
    test.Frame(10);
    // The avatar's five scenes and the crab's shell.
    EXPECT_EQ(test.level->GetMainLayer()->GetGameObjects()->GetEntries().size(), 6u);
}

TEST(LevelCameraTest, TheAvatarDragsTheCameraAtTheEdgeOfTheFollowCircle)
{
    TestLevel test;
    test.PlaceAvatar({20.0f, 10.0f});
    Level& level = test.Start();
    // Start drags the camera from the origin to 2 units short of the avatar.
    const Vector2 start = Vector2(20, 10) - Vector2(20, 10) * (2.0f / std::sqrt(500.0f));
    EXPECT_VEC(level.GetCameraCenter(), start.x, start.y, kTolerance);

    level.SetCameraCenter({15, 10});
    test.Frame();
    EXPECT_VEC(level.GetCameraCenter(), 18, 10, kTolerance);
    // Inside the circle the camera stays.
    test.Avatar().SetPosition({19, 11});
    test.Frame();
    EXPECT_VEC(level.GetCameraCenter(), 18, 10, kTolerance);

    // The view is 2 radii high, as wide as the window's shape makes it, and every layer sees it.
    const Qel::Aabb2& view = level.GetViewRect();
    EXPECT_VEC(view.min, 18 - 5 * 1024.0f / 768.0f, 5, kTolerance);
    EXPECT_VEC(view.max, 18 + 5 * 1024.0f / 768.0f, 15, kTolerance);
    EXPECT_EQ(level.GetMainLayer()->GetBounds(), view);
}

TEST(LevelCameraTest, TheAvatarSwimsSmoothlyOnScreenAtFramesShorterOrLongerThanAStep)
{
    // The avatar moves in 10 ms steps and is drawn between the last two. Swimming right at full
    // speed (2 a second) it drags the camera; where it shows on the screen stays put to within a
    // thousandth, however the frames fall between the steps.
    for (int frameMs : {7, 10, 13, 33}) {
        SCOPED_TRACE(frameMs);
        TestLevel test;
        g_vars.PelamiraSpeed = 2.0f;
        g_vars.Inertia = 10.0f;
        g_vars.PelamiraRushSpeedThreshold = 100.0f;
        g_vars.LosingFriendsSpeed = 100.0f;
        test.PlaceAvatar({5.0f, 5.0f});
        Level& level = test.Start();
        level.SetCameraCenter({5.0f, 5.0f});
        test.Input(Qel::InputEvent(Qel::ButtonPressed, "KEYBOARD", 0, "RIGHT_ARROW"));
        for (int elapsed = 0; elapsed < 1500; elapsed += frameMs)
            test.Frame(frameMs);
        float least = 1e9f, most = -1e9f;
        for (int i = 0; i < 30; ++i) {
            test.Frame(frameMs);
            const float onScreen = test.Avatar().GetDrawnPosition().x - level.GetCameraCenter().x;
            least = std::min(least, onScreen);
            most = std::max(most, onScreen);
        }
        EXPECT_NEAR(least, 2.0f, 1e-3f) << "at the edge of the follow circle";
        EXPECT_LT(most - least, 1e-3f);
    }
}

TEST(LevelCameraTest, ZoomApproachesItsTargetAndTheOverviewShowsSixtyUnits)
{
    TestLevel test;
    test.services.windowSize = {1366, 768};
    g_vars.DefaultCameraRadius = 10.0f;
    Level& level = test.Start();
    test.Frame();
    EXPECT_NEAR(level.GetViewRect().max.x - level.GetViewRect().min.x, 35.57f, 0.01f);
    EXPECT_NEAR(level.GetViewRect().max.y - level.GetViewRect().min.y, 20.0f, kTolerance);

    // (|2 - 1| + 2) x 0.01 in the first frame, slower as it nears, never past the target.
    level.SetTargetZoom(2.0f);
    test.Frame();
    EXPECT_NEAR(level.GetZoom(), 1.03f, kTolerance);
    EXPECT_NEAR(level.GetCameraRadius(), 10.3f, 1e-3f);
    test.Run(100);
    EXPECT_EQ(level.GetZoom(), 2.0f);
    level.SetTargetZoom(0.5f);
    test.Run(100);
    EXPECT_EQ(level.GetZoom(), 0.5f);

    level.SetOverview(true);
    test.Frame();
    EXPECT_NEAR(level.GetViewRect().max.y - level.GetViewRect().min.y, 60.0f, kTolerance);
    // A window without area shows a square rather than dividing by nothing.
    test.services.windowSize = {0, 0};
    test.Frame();
    EXPECT_NEAR(level.GetViewRect().max.x - level.GetViewRect().min.x, 60.0f, kTolerance);
}

TEST(LevelCameraTest, ParallaxLayersFollowAtTheirOwnSpeedAndScale)
{
    TestLevel test;
    GameTest::TestLayer far;
    far.name = "Far";
    far.main = false;
    far.speedFactor = 0.5f;
    far.globalScale = 2.0f;
    far.offset = {3.0f, -1.0f};
    test.layers.push_back(far);
    test.PlaceAvatar({10, 4});
    Level& level = test.Start();
    level.SetCameraCenter({10, 4});
    test.Frame();
    // Centre ((10 x 0.5 - 3) / 2, (4 x 0.5 + 1) / 2); the view halved by the scale.
    const Qel::Aabb2& bounds = level.GetLayers()[1]->GetBounds();
    EXPECT_VEC(bounds.GetCenter(), 1.0f, 1.5f, kTolerance);
    EXPECT_NEAR(bounds.max.y - bounds.min.y, 5.0f, kTolerance);
}

TEST(LevelCameraTest, WorldAndScreenConvertBothWays)
{
    TestLevel test;
    // A wide window: the logical screen's view rectangle reaches beyond 0 .. 1024.
    test.services.view = {-171.0f, 0.0f, 1195.0f, 768.0f};
    test.PlaceAvatar({4, 3});
    Level& level = test.Start();
    level.SetCameraCenter({4, 3});
    test.Frame();
    const Qel::Aabb2& view = level.GetViewRect();
    EXPECT_VEC(level.WorldToScreen(view.min), -171, 0, kTolerance);
    EXPECT_VEC(level.WorldToScreen(view.max), 1195, 768, kTolerance);
    EXPECT_VEC(level.WorldToScreen({4, 3}), 512, 384, kTolerance);
    for (const Vector2& p : {Vector2(4, 3), Vector2(-10.5f, 7.25f), Vector2(1e3f, -2e3f), Vector2(view.min)})
        EXPECT_VEC(level.ScreenToWorld(level.WorldToScreen(p)), p.x, p.y, kTolerance);
    for (const Vector2& s : {Vector2(0, 0), Vector2(1024, 768), Vector2(333.5f, 17)}) {
        const Vector2 back = level.WorldToScreen(level.ScreenToWorld(s));
        EXPECT_NEAR(back.x, s.x, 1e-2f);
        EXPECT_NEAR(back.y, s.y, 1e-2f);
    }
}

class HudTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test.PlaceAvatar({10, 10});
        test.Start();
        test.level->SetCameraCenter({10, 10});
        test.Frame();
        test.screen.calls.clear();
    }
    Level& level() { return *test.level; }
    TestLevel test;
};

TEST_F(HudTest, TheGoalArrowFadesInAndStaysInsideTheView)
{
    auto* target = test.Add<TestHouse>({10, 10}, "target");
    level().SetGoalTarget(target);
    struct Case {
        Vector2 at;
        const char* shown;
    };
    // The view is 10 - 6.67 .. 10 + 6.67 across and 5 .. 15 down, 1024 x 768 on screen; the
    // arrow stands one unit short of the target, at most 0.2 inside the view.
    const Case cases[] = {
        {{10, 10}, "HideArrow"}, // at the camera centre it has no direction
        {{11, 10}, "ShowArrow 512.0 384.0 0.0 0.00"},
        {{10, 13.5f}, "ShowArrow 512.0 576.0 90.0 1.00"},
        {{10, 11.8f + 1e-4f}, "ShowArrow 512.0 445.4 90.0 0.00"},
        {{110, 10}, "ShowArrow 1008.6 384.0 0.0 1.00"},
        {{10 - 100, 10 - 100}, "ShowArrow 143.4 15.4 -135.0 1.00"}, // out through the top of the frame
    };
    for (const Case& c : cases) {
        target->SetPosition(c.at);
        test.Frame();
        EXPECT_EQ(test.screen.calls.front(), c.shown) << c.at.x << "," << c.at.y;
        test.screen.calls.clear();
    }
    level().SetGoalTarget(nullptr);
    test.Frame();
    EXPECT_EQ(test.screen.calls.front(), "HideArrow");
}

std::string ElementFields(const char* name, Vector2 at, int order)
{
    return Qel::Sprintf("\t\tPosition [ %.5f %.5f ]\n\t\tName \"%s\"\n\t\tOrder %d\n", double(at.x), double(at.y), name,
                        order);
}

TEST(LevelProgressTest, CompletedElementsArePassedInOneFrameAndTheNextShowsItsIcon)
{
    TestLevel test;
    test.PlaceAvatar({10, 10});
    test.FileObject("GameTest::TestProgressElement", ElementFields("decoy", {0, 0}, 1));
    test.FileObject("GameTest::TestProgressElement", ElementFields("first", {12, 10}, 1));
    test.FileObject("GameTest::TestProgressElement", ElementFields("second", {12, 10}, 2));
    test.FileObject("GameTest::TestProgressElement", ElementFields("third", {10, 20}, 3));
    Level& level = test.Start();
    auto element = [&](const char* name) { return dynamic_cast<TestProgressElement*>(level.FindObject(name)); };
    // Of two elements of one Order the later one counts.
    EXPECT_EQ(level.GetCurrentProgressElement(), element("first"));
    level.SetCameraCenter({10, 10});

    element("first")->completed = true;
    element("second")->completed = true;
    test.screen.calls.clear();
    test.Frame();
    EXPECT_EQ(level.GetCurrentProgressElement(), element("third"));
    EXPECT_EQ(test.screen.Calls("HideTargetIcons").size(), 2u);
    // Ten units below the centre: held 0.2 inside the view's bottom (y 14.8 of 5 .. 15).
    EXPECT_EQ(element("third")->icons, std::vector<std::string>{"512.0 752.6 1.00"});
    EXPECT_TRUE(element("first")->icons.empty());

    // When the arrow points at the same element, the icon sits 60 pixels from the arrow.
    level.SetGoalTarget(element("third"));
    test.Frame();
    EXPECT_EQ(test.screen.Last("ShowArrow"), "ShowArrow 512.0 752.6 90.0 1.00");
    EXPECT_EQ(element("third")->icons.back(), "512.0 692.6 1.00");

    // In view the element shows itself: no icon for it, the target icons hidden.
    level.SetGoalTarget(nullptr);
    element("third")->SetPosition({10, 13});
    const size_t shown = element("third")->icons.size();
    test.screen.calls.clear();
    test.Frame();
    EXPECT_EQ(element("third")->icons.size(), shown);
    EXPECT_EQ(test.screen.Calls("HideTargetIcons").size(), 1u);

    element("third")->completed = true;
    test.screen.calls.clear();
    test.Frame();
    EXPECT_EQ(level.GetCurrentProgressElement(), nullptr);
    EXPECT_EQ(test.screen.Calls("HideTargetIcons").size(), 2u) << "once when passed, once for no element";
}

// The editor takes any Order, and a checkpoint brings back whichever element was current. Passing
// one of the highest Order ends the chain rather than looking for the Order after it, which does
// not exist (the sum would wrap round to the lowest).
TEST(LevelProgressTest, PassingTheHighestOrderEndsTheChain)
{
    TestLevel test;
    test.PlaceAvatar({10, 10});
    test.FileObject("GameTest::TestProgressElement", ElementFields("first", {12, 10}, 1));
    test.FileObject("GameTest::TestProgressElement",
                    ElementFields("lowest", {14, 10}, std::numeric_limits<int>::min()));
    Level& level = test.Start();
    auto* first = dynamic_cast<TestProgressElement*>(level.FindObject("first"));
    ASSERT_EQ(level.GetCurrentProgressElement(), first);
    first->SetOrder(std::numeric_limits<int>::max());
    first->completed = true;
    test.Frame();
    EXPECT_EQ(level.GetCurrentProgressElement(), nullptr);
}

TEST(LevelProgressTest, AHousesIconsFlashWhileItIsTheNextElement)
{
    TestLevel test;
    test.PlaceAvatar({10, 10});
    test.FileObject("GameTest::TestHouse", ElementFields("house", {14, 10}, 1));
    Level& level = test.Start();
    auto* house = dynamic_cast<TestHouse*>(level.FindObject("house"));
    // A friend far off screen shows its distance glow, which plays "FriendFlash" (frame 20).
    auto* stray = test.Add<Stem>({40, 10}, "stray");
    auto flashed = [&] { return stray->GetDistanceGlow() && stray->GetDistanceGlow()->GetFrame() >= 20; };

    // Door closed: the friends the house waits for flash every period (1 s here).
    test.Run(99);
    EXPECT_FALSE(flashed());
    test.Run(2);
    EXPECT_TRUE(flashed());
    EXPECT_TRUE(test.screen.Calls("SignalHouseIcon").empty());
    stray->GetDistanceGlow()->PlayMarker("Friend");

    // Door open: the house icon signals every half second instead.
    house->doorClosed = false;
    test.Run(60);
    EXPECT_EQ(test.screen.Calls("SignalHouseIcon").size(), 1u);
    EXPECT_FALSE(flashed());

    // A finished level flashes nothing.
    level.Complete();
    test.Run(200);
    EXPECT_EQ(test.screen.Calls("SignalHouseIcon").size(), 1u);
}

TEST(LevelSightTest, OneEnemyAndOneFriendASeeWhetherTheWayToTheAvatarIsFree)
{
    TestLevel test;
    // A wall of solid corners along x = 6.
    test.Corners({".....#....", ".....#....", ".....#....", ".....#....", ".....#....", ".....#...."});
    test.PlaceAvatar({3.5f, 3.5f});
    Level& level = test.Start();
    auto* behind = test.Add<TestCreature>({8.5f, 3.5f}, "behind");
    auto* near = test.Add<TestCreature>({2.5f, 5.5f}, "near");
    auto* lost = new TestCreature;
    lost->isFriend = true;
    lost->SetPosition({9.5f, 2.5f});
    level.AddObject(lost);

    // Each creature starts with the verdict it should not get, so a change shows it was served.
    behind->SetSummonable(true);
    near->SetSummonable(false);
    lost->SetSummonable(true);
    test.Frame();
    EXPECT_FALSE(behind->IsSummonable());
    EXPECT_FALSE(near->IsSummonable()) << "not served yet";
    EXPECT_FALSE(lost->IsSummonable());
    lost->SetSummonable(true);
    test.Frame();
    EXPECT_TRUE(near->IsSummonable());
    EXPECT_FALSE(lost->IsSummonable());
    behind->SetSummonable(true);
    test.Frame();
    EXPECT_FALSE(behind->IsSummonable()) << "the round wraps";

    // Without enemies the friends are still served.
    behind->Remove();
    near->Remove();
    lost->SetPosition({4.5f, 2.5f});
    test.Frame();
    EXPECT_TRUE(lost->IsSummonable());
}

TEST(LevelVisitTest, TheCellsAroundTheAvatarAreVisitedFromTheStart)
{
    TestLevel test;
    // Open water to the left of a wall along x = 6, ten rows down.
    std::vector<std::string> corners(10, std::string(".....#............"));
    test.Corners(corners);
    test.PlaceAvatar({2.5f, 2.5f});
    Level& level = test.Start();
    ASSERT_EQ(level.GetVisitedWidth(), 19);
    ASSERT_EQ(level.GetVisitedHeight(), 11);
    auto cell = [&](int x, int y) { return int(level.GetVisitedCells()[y * 19 + x]); };
    EXPECT_EQ(cell(2, 2), Level::CellVisited);
    EXPECT_EQ(cell(0, 9), Level::CellVisited) << "seven cells down";
    EXPECT_EQ(cell(2, 10), Level::CellSeen) << "eight cells down: next to a visited one";
    EXPECT_EQ(cell(5, 4), Level::CellVisited) << "the wall's near cells";
    EXPECT_EQ(cell(6, 4), Level::CellSeen) << "beyond the wall only seen";
    EXPECT_EQ(cell(8, 4), Level::CellUnknown);

    // Swimming along marks more; the cell of the last mark is not marked twice.
    test.Avatar().SetPosition({2.5f, 9.5f});
    test.Frame();
    EXPECT_EQ(cell(2, 10), Level::CellVisited);
}

TEST(LevelPopupTest, ScorePopupsAreDrawnOverEverythingUntilTheyStop)
{
    TestLevel test;
    Level& level = test.Start();
    auto* playing = new Qel::Scene;
    playing->GetMarkers().Add(new Qel::Marker);
    playing->GetMarkers().Get(0)->frame = 40;
    playing->Play();
    auto* stopped = new Qel::Scene;
    level.AddScorePopup(playing);
    level.AddScorePopup(stopped);
    test.Frame();
    // Over the avatar's scenes, the playing popup alone.
    const auto& entries = level.GetMainLayer()->GetGameObjects()->GetEntries();
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.back().graphic, playing);
    EXPECT_EQ(entries.back().pass, 8);
    EXPECT_EQ(std::count_if(entries.begin(), entries.end(), [](const auto& entry) { return entry.pass == 8; }), 1);
}

TEST(LevelCursorTest, TheSteeringCursorShowsWhileTheMouseSteers)
{
    TestLevel test;
    test.PlaceAvatar({3, 4});
    Level& level = test.Start();
    test.Frame();
    EXPECT_FALSE(level.GetCursorEffect()->GetVisible());
    level.SetMouseSteering(true);
    level.SetPointerDirection({0, 50});
    test.Frame();
    Qel::Graphic& cursor = *level.GetCursorEffect();
    EXPECT_TRUE(cursor.GetVisible());
    EXPECT_EQ(cursor.GetPosition(), Vector2(3, 4));
    // It sits where the avatar is drawn, between its steps.
    g_vars.PelamiraSpeed = 2.0f;
    g_vars.Inertia = 10.0f;
    for (int i = 0; i < 20; ++i) {
        test.pointer = TestLevel::WindowCentre + Vector2(40.0f, 0.0f);
        test.Frame(7);
    }
    ASSERT_TRUE(cursor.GetVisible());
    EXPECT_NE(test.Avatar().GetDrawnPosition(), test.Avatar().GetPosition());
    EXPECT_EQ(cursor.GetPosition(), test.Avatar().GetDrawnPosition());
}

} // namespace LevelFrameTests

QEL_REGISTER_CLASS(LevelFrameTests::Showing);
QEL_REGISTER_CLASS(LevelFrameTests::Doomed);
