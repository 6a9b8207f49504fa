// Crushers: the cycle of phases with its delays and speeds, a negative distance, a speed of 0, a
// trigger in the middle of a move, the box of every look (always holding home), the reported
// motion, the sounds of each move heard in view only, squeezing creatures and the avatar against
// rock, and the checks on what a level file or a checkpoint gives.

#include "Support/LogRecorder.h"
#include "Support/PresetSounds.h"
#include "Support/TestLevel.h"

#include "src/Common/GameVariables.h"
#include "src/Game/LevelCheckpoint.h"
#include "src/Game/Objects/Creatures/MrGeneric.h"
#include "src/Game/Objects/Props/Coin.h"
#include "src/Game/TileCollision.h"
#include "src/Game/Objects/Props/Crusher.h"

#include "QelEngine/Common/Aabb2.h"
#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/MemoryStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace CrusherTests {

using GameTest::TestLevel;
using Qel::Vector2;

constexpr float kDt = 0.01f;

class CrusherTest : public ::testing::Test {
protected:
    TestLevel test;

    void SetUp() override
    {
        test.PlaceAvatar({-20, -20});
        test.Start();
    }
    Crusher* AddCrusher(int visual, float distance, bool horizontal = false, const std::string& name = {})
    {
        auto* crusher = new Crusher;
        crusher->SetPosition({5, 5});
        crusher->SetName(name);
        crusher->SetVisualKind(CrusherVisual{visual});
        crusher->SetDistance(distance);
        crusher->SetHorizontal(horizontal);
        return crusher;
    }
    Crusher* Place(Crusher* crusher)
    {
        test.level->AddObject(crusher);
        return crusher;
    }
    // Runs frames until the phase changes (at most limit); answers the frames taken.
    static int UntilPhaseChanges(Crusher& crusher, int limit = 10000)
    {
        const Crusher::Phase from = crusher.GetPhase();
        int frames = 0;
        while (crusher.GetPhase() == from && frames < limit) {
            crusher.Update(kDt);
            ++frames;
        }
        return frames;
    }
};

TEST_F(CrusherTest, RunsItsCycleWithItsDelaysAndSpeeds)
{
    Crusher* crusher = AddCrusher(1, 2.0f);
    crusher->SetInitialDelay(0.5f);
    crusher->SetForwardDelay(0.3f);
    crusher->SetBackDelay(0.7f);
    crusher->SetForwardSpeed(4.0f);
    crusher->SetBackwardSpeed(1.0f);
    Place(crusher);
    ASSERT_EQ(crusher->GetPhase(), Crusher::InitialWait);
    struct Step {
        Crusher::Phase phase;
        int frames; // spent in the phase before it ends
        Vector2 motion;
    };
    const Step steps[] = {
        {Crusher::InitialWait, 50, {0, 0}},
        {Crusher::Closing, 50, {0, 1}},  // 2 units at 4 a second
        {Crusher::Closed, 30, {0, 0}},
        {Crusher::Opening, 200, {0, -1}}, // 2 units at 1 a second
        {Crusher::Open, 70, {0, 0}},
        {Crusher::Closing, 50, {0, 1}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(int(step.phase));
        ASSERT_EQ(crusher->GetPhase(), step.phase);
        Vector2 motion;
        crusher->GetMotion(motion);
        EXPECT_EQ(motion, step.motion);
        EXPECT_NEAR(UntilPhaseChanges(*crusher), step.frames, 1);
        if (crusher->GetPhase() == Crusher::Closed) {
            EXPECT_EQ(crusher->GetPosition(), Vector2(5, 7));
        }
        if (crusher->GetPhase() == Crusher::Open) {
            EXPECT_EQ(crusher->GetPosition(), Vector2(5, 5));
        }
    }
    EXPECT_TRUE(crusher->IsPassThrough());
}

TEST_F(CrusherTest, ANegativeDistanceMovesTheOtherWayAndTurnsTheLook)
{
    Crusher* crusher = Place(AddCrusher(4, -2.0f, true));
    EXPECT_NEAR(crusher->GetVisual()->GetRotation(), 90.0f, 1e-4f); // facing 180, less 90
    crusher->Update(kDt);
    ASSERT_EQ(crusher->GetPhase(), Crusher::Closing);
    Vector2 motion;
    crusher->GetMotion(motion);
    EXPECT_EQ(motion, Vector2(-1, 0));
    UntilPhaseChanges(*crusher);
    EXPECT_EQ(crusher->GetPosition(), Vector2(3, 5));
    UntilPhaseChanges(*crusher);
    crusher->GetMotion(motion);
    EXPECT_EQ(motion, Vector2(1, 0));
    UntilPhaseChanges(*crusher);
    EXPECT_EQ(crusher->GetPhase(), Crusher::Open);
    EXPECT_EQ(crusher->GetPosition(), Vector2(5, 5));
}

TEST_F(CrusherTest, NegativeSpeedsAreTheirMagnitudeAndASpeedOfZeroNeverArrives)
{
    GameTest::LogRecorder logged;
    Crusher* crusher = AddCrusher(1, 1.0f, false, "c");
    crusher->SetForwardSpeed(-2.0f);
    crusher->SetBackwardSpeed(-3.0f);
    EXPECT_EQ(crusher->GetForwardSpeed(), 2.0f);
    EXPECT_EQ(crusher->GetBackwardSpeed(), 3.0f);
    EXPECT_NE(logged.Text().find("ForwardSpeed -2 is negative"), std::string::npos) << logged.Text();

    Crusher* odd = AddCrusher(14, 1.0f, false);
    EXPECT_EQ(odd->GetVisualKind(), CrusherVisual{0});
    EXPECT_EQ(odd->GetVisual(), nullptr);
    EXPECT_EQ(odd->GetEffectivePreset(), "");
    EXPECT_NE(logged.Text().find("visual 14 is out of range 0..13"), std::string::npos) << logged.Text();
    delete odd;

    Crusher* stuck = AddCrusher(1, 1.0f);
    stuck->SetForwardSpeed(0.0f);
    Place(stuck);
    stuck->Update(kDt);
    for (int i = 0; i < 1000; ++i)
        stuck->Update(kDt);
    EXPECT_EQ(stuck->GetPhase(), Crusher::Closing);
    EXPECT_EQ(stuck->GetPosition(), Vector2(5, 5));
    EXPECT_EQ(stuck->GetSoundChannel(), 0u);
    delete crusher;
}

TEST_F(CrusherTest, ATriggerMidMoveFinishesTheMoveThenRestsOpenOrClosed)
{
    for (const bool initiallyClosed : {false, true}) {
        SCOPED_TRACE(initiallyClosed);
        Crusher* crusher = AddCrusher(1, 1.0f);
        crusher->SetInitiallyClosed(initiallyClosed);
        crusher->SetForwardDelay(0.2f);
        crusher->SetBackDelay(0.2f);
        Place(crusher);
        if (initiallyClosed) {
            EXPECT_EQ(crusher->GetPhase(), Crusher::Closed);
            EXPECT_EQ(crusher->GetPosition(), Vector2(5, 6));
            UntilPhaseChanges(*crusher); // it opens
        } else {
            crusher->Update(kDt); // it closes
        }
        const Crusher::Phase moving = crusher->GetPhase();
        crusher->Update(kDt);
        crusher->Trigger(nullptr);
        EXPECT_FALSE(crusher->GetEnabled());
        UntilPhaseChanges(*crusher);
        EXPECT_EQ(crusher->GetPhase(), moving == Crusher::Closing ? Crusher::Closed : Crusher::Open)
            << "the move is finished";
        for (int i = 0; i < 500; ++i)
            crusher->Update(kDt);
        EXPECT_EQ(crusher->GetPhase(), initiallyClosed ? Crusher::Closed : Crusher::Open);
        EXPECT_EQ(crusher->GetPosition(), initiallyClosed ? Vector2(5, 6) : Vector2(5, 5));
        crusher->Trigger(nullptr);
        UntilPhaseChanges(*crusher, 100);
        EXPECT_NE(crusher->GetPhase(), initiallyClosed ? Crusher::Closed : Crusher::Open) << "switched on, it runs";
        crusher->Remove();
    }
    // A disabled crusher waits before its first move for ever.
    Crusher* off = AddCrusher(1, 1.0f);
    off->SetEnabled(false);
    Place(off);
    for (int i = 0; i < 300; ++i)
        off->Update(kDt);
    EXPECT_EQ(off->GetPhase(), Crusher::InitialWait);
}

TEST_F(CrusherTest, EveryLookLaysOutItsBoxAndTheBoxAlwaysHoldsHome)
{
    for (int visual = 1; visual < Crusher::VisualCount; ++visual)
        for (const bool horizontal : {false, true})
            for (const float distance : {2.0f, -2.0f}) {
                SCOPED_TRACE(testing::Message() << "visual " << visual << " horizontal " << horizontal << " distance "
                                                << distance);
                Crusher* crusher = Place(AddCrusher(visual, distance, horizontal));
                ASSERT_NE(crusher->GetVisual(), nullptr);
                const bool animated = visual == 2 || visual == 3 || visual == 12 || visual == 13;
                crusher->Update(kDt);
                for (int i = 0; i < 400 && crusher->GetPhase() != Crusher::Open; ++i) {
                    crusher->Update(kDt);
                    Qel::Aabb2 box;
                    ASSERT_TRUE(crusher->GetBox(box));
                    if (animated) {
                        EXPECT_EQ(crusher->GetPosition(), Vector2(5, 5)) << "an animated look never moves";
                        EXPECT_TRUE(box.Contains({5, 5}));
                    } else {
                        EXPECT_TRUE(box.Contains(crusher->GetPosition()));
                    }
                }
                crusher->Remove();
            }
}

TEST_F(CrusherTest, TheBoxesOfTheAnimatedLooksFollowTheTravel)
{
    struct Case {
        int visual;
        bool horizontal;
        float x; // the closed travel
        Qel::Aabb2 box;
    };
    const Case cases[] = {
        // Hammer fish: half (0.4, 0.3) round 0.2734375 past the travel, stretched back to home.
        {2, false, 1.0f, {5 - 0.4f, 5, 5 + 0.4f, 5 + 1.2734375f + 0.3f}},
        {2, true, -1.0f, {5 - 1.2734375f - 0.3f, 5 - 0.4f, 5, 5 + 0.4f}}, // half-sizes swapped
        // Coral barb: from home to the tip, half (0.5, 0.35) round both.
        {3, false, 1.0f, {5 - 0.5f, 5 - 0.35f, 5 + 0.5f, 6 + 0.35f}},
        {12, false, 2.0f, {5 - 0.35f, 5, 5 + 0.35f, 5 + 2.46875f + 0.4f}},
        {13, true, 1.0f, {5, 5 - 0.6f, 5 + 1.56640625f + 0.3f, 5 + 0.6f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.visual);
        Crusher* crusher = AddCrusher(c.visual, c.x, c.horizontal);
        crusher->SetInitiallyClosed(true);
        Place(crusher);
        Qel::Aabb2 box;
        ASSERT_TRUE(crusher->GetBox(box));
        EXPECT_TRUE(box.IsEqual(c.box, 1e-4f)) << box.min.x << " " << box.min.y << " " << box.max.x << " " << box.max.y;
        crusher->Remove();
    }
}

TEST_F(CrusherTest, ACheckpointKeepsTheCycleAndRefusesABadPhase)
{
    Crusher* crusher = AddCrusher(2, 1.5f, false, "crusher");
    crusher->SetForwardDelay(5.0f);
    Place(crusher);
    UntilPhaseChanges(*crusher);
    UntilPhaseChanges(*crusher);
    ASSERT_EQ(crusher->GetPhase(), Crusher::Closed);
    auto save = [](Level& from) {
        Qel::MemoryStream stream(0, Qel::MemoryStream::AutoResize);
        WriteLevelCheckpoint(from, stream);
        return std::string(reinterpret_cast<const char*>(stream.GetData()), size_t(stream.GetSize()));
    };
    const std::string text = save(*test.level);
    Qel::MemoryStream in(text.data(), int32_t(text.size()), 0);
    std::string error;
    std::unique_ptr<Level> restored = ReadLevelCheckpoint(in, error);
    ASSERT_NE(restored, nullptr) << error;
    EXPECT_EQ(save(*restored), text);
    auto* back = dynamic_cast<Crusher*>(restored->FindObject("crusher"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetPhase(), Crusher::Closed);
    ASSERT_NE(back->GetVisual(), nullptr);
    Qel::Aabb2 before;
    Qel::Aabb2 after;
    crusher->GetBox(before);
    back->GetBox(after);
    EXPECT_TRUE(before.IsEqual(after, 1e-5f));

    // The phase, 2, follows the home point.
    const std::string home = "\tfld [ 5.00000 5.00000 ]\n\tfld 2\n";
    const size_t at = text.find(home);
    ASSERT_NE(at, std::string::npos) << text;
    std::string bad = text;
    bad.replace(at + home.size() - 2, 1, "7");
    Qel::MemoryStream badIn(bad.data(), int32_t(bad.size()), 0);
    EXPECT_EQ(ReadLevelCheckpoint(badIn, error), nullptr);
    EXPECT_NE(error.find("crusher phase 7"), std::string::npos) << error;
}

// The sounds a crusher starts over one cycle, each as "<phase> <file>", in the order they
// start, and whether the moving loop is let go when each move ends.
struct Heard {
    std::vector<std::string> started;
    bool loopEndsWithTheMove = true;
};

Heard HearOneCycle(TestLevel& test, Crusher& crusher, GameTest::PresetSounds& sounds)
{
    static const char* const kPhases[] = {"wait", "closing", "closed", "opening", "open"};
    Heard heard;
    std::set<uint32_t> known;
    int closings = 0;
    Crusher::Phase last = crusher.GetPhase();
    for (int frame = 0; frame < 2000 && closings < 2; ++frame) {
        test.Run(1);
        const Crusher::Phase phase = crusher.GetPhase();
        if (phase != last && phase == Crusher::Closing)
            ++closings;
        if (phase != last && (phase == Crusher::Closed || phase == Crusher::Open) && crusher.GetSoundChannel() != 0)
            heard.loopEndsWithTheMove = false;
        last = phase;
        if (closings == 2)
            break;
        for (const GameTest::PresetSounds::Sound& sound : sounds.Playing())
            if (known.insert(sound.handle).second)
                heard.started.push_back(std::string(kPhases[phase]) + " " + sound.file);
    }
    return heard;
}

// What plays comes from the crusher's preset: the cue with "f" on the way out and "b" on the way
// back, else the cue without it; the loop while it moves. Out of hearing it plays nothing.
TEST_F(CrusherTest, PlaysTheCuesOfItsMovesFromItsPresetInViewOnly)
{
    GameTest::PresetSounds sounds("preset Crusher\n"
                                  "start Crusher\\start.ogg\n"
                                  "move Crusher\\grind.ogg\n"
                                  "stopf Crusher\\slam.ogg\n"
                                  "stopb Crusher\\clunk.ogg\n"
                                  "preset DefaultHammerFish\n"
                                  "startf HammerFish\\swing.ogg\n"
                                  "startb HammerFish\\back.ogg\n"
                                  "stopf HammerFish\\hit.ogg\n");
    GameTest::LogRecorder logged;
    struct Case {
        int visual;
        std::string preset;
        Vector2 at; // the avatar, and so the camera, waits at (-20, -20)
        std::vector<std::string> started;
    };
    const Case cases[] = {
        {1, "Crusher", {-17, -20},
         {"closing Crusher/start.ogg", "closing Crusher/grind.ogg", "closed Crusher/slam.ogg",
          "opening Crusher/start.ogg", "opening Crusher/grind.ogg", "open Crusher/clunk.ogg"}},
        // The hammer fish's own preset, without a loop or a stop on the way back.
        {2, "", {-17, -20},
         {"closing HammerFish/swing.ogg", "closed HammerFish/hit.ogg", "opening HammerFish/back.ogg"}},
        {1, "Crusher", {5, 5}, {}},
        {1, "NoSuchPreset", {-17, -20}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.visual);
        SCOPED_TRACE(c.preset);
        Crusher* crusher = AddCrusher(c.visual, 1.0f, true);
        crusher->SetPosition(c.at);
        crusher->SetSoundPreset(c.preset);
        crusher->SetForwardDelay(0.2f);
        crusher->SetBackDelay(0.2f);
        Place(crusher);
        const Heard heard = HearOneCycle(test, *crusher, sounds);
        EXPECT_EQ(heard.started, c.started);
        EXPECT_TRUE(heard.loopEndsWithTheMove);
        crusher->Remove();
        test.level->MaintainObjectLists();
        sounds.StopAll();
    }
    // A preset the presets do not define is warned about once.
    const std::string& text = logged.Text();
    ASSERT_NE(text.find("sound preset NoSuchPreset is not defined"), std::string::npos) << text;
    EXPECT_EQ(text.find("sound preset NoSuchPreset"), text.rfind("sound preset NoSuchPreset"));
}

// The loop's volume is 1.5 over the distance from the camera's centre to the box's, and 1 within
// 1.5 of it, also right on it.
TEST_F(CrusherTest, TheLoopIsLoudestNearTheCameraCentre)
{
    GameTest::PresetSounds sounds("preset Crusher\nmove Crusher\\grind.ogg\n");
    struct Case {
        float dx; // from the camera's centre, along x; the crusher moves along y
        float volume;
    };
    const Case cases[] = {{0.0f, 1.0f}, {1.0f, 1.0f}, {3.0f, 0.5f}, {-5.0f, 0.3f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dx);
        const Vector2 camera = test.level->GetCameraCenter();
        Crusher* crusher = AddCrusher(1, 0.5f);
        crusher->SetPosition(camera + Vector2(c.dx, 0.0f));
        crusher->SetSoundPreset("Crusher");
        crusher->SetForwardSpeed(0.01f); // still close to where it started
        crusher->SetEnabled(false);
        Place(crusher);
        crusher->SetEnabled(true);
        crusher->Update(kDt);
        crusher->Update(kDt);
        ASSERT_EQ(crusher->GetPhase(), Crusher::Closing);
        const std::vector<GameTest::PresetSounds::Sound> playing = sounds.Playing();
        ASSERT_EQ(playing.size(), 1u);
        EXPECT_NEAR(playing[0].volume, c.volume, 1e-3f);
        EXPECT_EQ(playing[0].pan < 0.0f, c.dx < 0.0f);
        crusher->Remove();
        test.level->MaintainObjectLists();
        sounds.StopAll();
    }
}

} // namespace CrusherTests

namespace CrusherTests {

// Squeezing against rock, with the tile pieces' hit tests (a graphics device). Rock fills the
// corners marked '#'; a crusher of one unit square slides towards it.
struct Squeeze {
    const char* what;
    std::vector<std::string> corners;
    Vector2 home;
    bool horizontal;
    float distance;
    Vector2 victim;
    bool crushed;
};

const Squeeze kSqueezes[] = {
    // Down onto a floor whose boxes start at y = 2.49 (Rock rounds them by 0.25).
    {"onto the floor", {"..........", "..........", "#########.", "..........", ".........."}, {5, 0.1f}, false,
     1.5f, {5, 1.8f}, true},
    // Sideways into a wall from x = 4.9 or so on.
    {"into the wall", {".....####", ".....####", ".....####", ".....####"}, {2.3f, 2.5f}, true, 2.0f,
     {4.3f, 2.5f}, true},
    // In open water it only pushes.
    {"in open water", {"..........", "..........", "..........", "..........", ".........."}, {2.3f, 2.5f}, true,
     2.0f, {4.3f, 2.5f}, false},
};

Crusher* AddSqueezer(TestLevel& test, const Squeeze& s)
{
    auto* crusher = new Crusher;
    crusher->SetPosition(s.home);
    crusher->SetVisualKind(CrusherVisual{1});
    crusher->SetHorizontal(s.horizontal);
    crusher->SetDistance(s.distance);
    crusher->SetForwardSpeed(3.0f);
    crusher->SetForwardDelay(5.0f);
    test.level->AddObject(crusher);
    return crusher;
}

// A creature squeezed becomes a friend and drops its coin out of the rock.
TEST(CrusherGlTest, ACreatureSqueezedAgainstRockBecomesAFriend)
{
    for (const Squeeze& s : kSqueezes) {
        SCOPED_TRACE(s.what);
        TestLevel test(TestLevel::WithDevice);
        test.Corners(s.corners);
        test.PlaceAvatar({0.5f, 0.5f});
        g_vars.GenericMaxSpeed = 0.05f;
        g_vars.CreatureActivateDistance = 50.0f;
        g_vars.CoinScale = {0.8f, 1.0f, 1.3f};
        g_vars.CoinSmallCreatureDropChance = {100};
        g_vars.CoinMediumCreatureDropChance = {100};
        g_vars.CoinLargeCreatureDropChance = {100};
        Level& level = test.Start();
        auto* creature = test.Add<MrGeneric>(s.victim);
        Crusher* crusher = AddSqueezer(test, s);
        for (int i = 0; i < 100 && !creature->IsFriend(); ++i)
            test.Run(1);
        EXPECT_EQ(creature->IsFriend(), s.crushed);
        EXPECT_EQ(test.screen.Calls("UnlockAchievement WallsOfJericho").size(), s.crushed ? 1u : 0u);
        const Coin* coin = nullptr;
        for (const auto& entry : level.GetObjects())
            if (const auto* found = dynamic_cast<const Coin*>(entry.item))
                coin = found;
        ASSERT_EQ(coin != nullptr, s.crushed);
        if (coin) {
            const Vector2 at = coin->GetPosition();
            EXPECT_FALSE(IsPointBlocked(at.x, at.y, level)) << at.x << "," << at.y;
            Qel::Aabb2 box;
            crusher->GetBox(box);
            EXPECT_FALSE(box.Contains(at)) << "ahead of the crusher, not inside it";
        } else {
            EXPECT_GT((creature->GetPosition() - s.victim).GetLength(), 0.3f) << "pushed along";
        }
    }
}

// The avatar squeezed dies, and the level with it; in open water it is only pushed.
TEST(CrusherGlTest, TheAvatarSqueezedAgainstRockDies)
{
    for (const Squeeze& s : kSqueezes) {
        SCOPED_TRACE(s.what);
        TestLevel test(TestLevel::WithDevice);
        test.Corners(s.corners);
        test.PlaceAvatar(s.victim);
        test.Start();
        AddSqueezer(test, s);
        Avatar& avatar = test.Avatar();
        for (int i = 0; i < 100 && !avatar.IsDead(); ++i)
            test.Run(1);
        EXPECT_EQ(avatar.IsDead(), s.crushed);
        if (!s.crushed) {
            EXPECT_GT((avatar.GetPosition() - s.victim).GetLength(), 0.3f) << "pushed along";
        }
    }
}

} // namespace CrusherTests
