// The Stealth helper in a running level: it hides the avatar after a quiet time with an enemy
// near and never without one, the events that end the hiding and restart the quiet time, the
// warning before the hiding runs out, empty tuning lists and its checkpoint state.

#include "Support/DemoData.h"
#include "Support/FriendScene.h"
#include "Support/TestLevel.h"

#include "src/Common/GameVariables.h"
#include "src/Game/Avatar.h"
#include "src/Game/LevelCheckpoint.h"
#include "src/Game/Objects/Creatures/Chomper.h"
#include "src/Game/Objects/Helpers/Stealth.h"

#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/InputEvent.h"
#include "QelEngine/Common/MemoryStream.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>

namespace StealthTests {

using GameTest::LastMarker;
using GameTest::TestLevel;
using Qel::Vector2;

// An open level with the avatar at (5, 5), a chomper that never notices it by itself, and the
// level's Stealth; the tuning is set by the caller after the level resets it.
struct StealthLevel {
    StealthLevel(const Vector2& enemyAt, int level, const std::function<void()>& tune)
    {
        g_vars.CreatureActivateDistance = 6.0f;
        tune();
        test.PlaceAvatar({5.0f, 5.0f});
        test.Start();
        enemy = test.Add<Chomper>(enemyAt, "enemy");
        test.level->SetHelper(Stealth::Kind, level);
        stealth = dynamic_cast<Stealth*>(test.level->GetCurrentHelper());
    }
    TestLevel test;
    Chomper* enemy = nullptr;
    Stealth* stealth = nullptr;
};

class StealthTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_vars.StealthTimeToActivate = {1.0f, 0.5f};
        g_vars.StealthActiveTime = {3.0f, 4.0f};
        g_vars.StealthEnemyDetectRadius = 3.0f;
        g_vars.CreatureActivateDistance = 6.0f;
        test.PlaceAvatar({5.0f, 5.0f});
        test.Start();
    }

    // The level's Stealth at the upgrade level, as the level hands it to the avatar.
    Stealth* Make(int level = 0)
    {
        test.level->SetHelper(Stealth::Kind, level);
        auto* stealth = dynamic_cast<Stealth*>(test.level->GetCurrentHelper());
        EXPECT_NE(stealth, nullptr);
        return stealth;
    }
    // A chomper that stays where it is put and never notices the avatar by itself.
    Chomper* Enemy(const Vector2& at) { return test.Add<Chomper>(at, "enemy"); }
    // Seconds of frames until the helper is active; -1 when it is not within the limit.
    float SecondsUntilActive(Stealth& stealth, float limit = 10.0f)
    {
        for (int frame = 1; frame <= int(limit * 100.0f); ++frame) {
            test.Frame();
            if (stealth.IsActive())
                return float(frame) * 0.01f;
        }
        return -1.0f;
    }
    Avatar& avatar() { return test.Avatar(); }

    TestLevel test;
};

TEST_F(StealthTest, TheLevelMakesItForTheAvatar)
{
    Stealth* stealth = Make(2);
    ASSERT_NE(stealth, nullptr);
    EXPECT_EQ(stealth->GetOwner(), &avatar());
    EXPECT_EQ(stealth->GetUpgradeLevel(), 2);
    EXPECT_EQ(test.level->GetHelperKind(), Stealth::Kind);
    EXPECT_EQ(LastMarker(*stealth->GetScene()), "Normal");
    EXPECT_TRUE(stealth->IsIdle());
}

// The quiet time it waits for by upgrade level, and an enemy that must lie within the radius of
// the avatar (not of the helper).
TEST(StealthTables, ItHidesTheAvatarAfterTheQuietTimeOnlyWithAnEnemyNear)
{
    struct Case {
        const char* what;
        int level;
        Vector2 enemy;
        float seconds; // -1: never
    };
    const Case cases[] = {
        {"level 0 waits 1 s", 0, {7.0f, 5.0f}, 1.0f},
        {"level 1 waits 0.5 s", 1, {7.0f, 5.0f}, 0.5f},
        {"a level beyond the list takes its last entry", 3, {5.0f, 7.5f}, 0.5f},
        {"an enemy beyond the radius of the avatar", 0, {8.2f, 5.0f}, -1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StealthLevel open(c.enemy, c.level, [] {
            g_vars.StealthTimeToActivate = {1.0f, 0.5f};
            g_vars.StealthActiveTime = {30.0f};
            g_vars.StealthEnemyDetectRadius = 3.0f;
        });
        TestLevel& fresh = open.test;
        Stealth* stealth = open.stealth;
        ASSERT_NE(stealth, nullptr);
        float seconds = -1.0f;
        for (int frame = 1; frame <= 1000 && seconds < 0.0f; ++frame) {
            fresh.Frame();
            if (stealth->IsActive())
                seconds = float(frame) * 0.01f;
        }
        if (c.seconds < 0.0f) {
            EXPECT_LT(seconds, 0.0f);
            EXPECT_FALSE(fresh.Avatar().IsHidden());
            EXPECT_TRUE(stealth->IsIndicatorFull()) << "the quiet time grows past full";
            continue;
        }
        EXPECT_NEAR(seconds, c.seconds, 0.025f);
        EXPECT_TRUE(fresh.Avatar().IsHidden());
        EXPECT_TRUE(fresh.Avatar().IsHiddenFromEnemies());
        EXPECT_FALSE(stealth->IsIdle());
        EXPECT_EQ(LastMarker(*stealth->GetScene()), "Stealth");
    }
}

TEST_F(StealthTest, WithoutAnEnemyItNeverHides)
{
    Stealth* stealth = Make();
    EXPECT_LT(SecondsUntilActive(*stealth, 8.0f), 0.0f);
    EXPECT_FALSE(avatar().IsHidden());
    EXPECT_GT(avatar().GetTimeSinceEvent(), 7.9f);
    EXPECT_TRUE(stealth->IsIndicatorFull());
}

// Each event ends the hiding at once; the quiet time then starts from 0 and the hiding comes
// back only after the full wait.
TEST(StealthTables, BoostHitShockOrTheEndOfTheTimeEndTheHidingAndRestartTheQuietTime)
{
    struct Case {
        const char* what;
        std::function<void(TestLevel&, Chomper&)> act;
        int framesToEnd; // one more is allowed for rounding of the summed frame times
    };
    const Case cases[] = {
        {"a boost", [](TestLevel& t, Chomper&) { t.Input(Qel::InputEvent(Qel::ButtonPressed, "KEYBOARD", 0, "CONTROL")); }, 1},
        {"a hit", [](TestLevel& t, Chomper& enemy) { t.Avatar().HitByEnemy(&enemy, 1.0f); }, 1},
        {"a shock", [](TestLevel& t, Chomper&) { t.Avatar().ShockFrom(6.0f, 5.0f); }, 1},
        {"the hiding runs out", [](TestLevel&, Chomper&) {}, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StealthLevel open({7.0f, 5.0f}, 0, [] {
            g_vars.StealthTimeToActivate = {1.0f};
            g_vars.StealthActiveTime = {3.0f};
            g_vars.StealthEnemyDetectRadius = 3.0f;
        });
        TestLevel& fresh = open.test;
        Stealth* stealth = open.stealth;
        Chomper* enemy = open.enemy;
        ASSERT_NE(stealth, nullptr);
        fresh.Run(101);
        ASSERT_TRUE(stealth->IsActive());
        ASSERT_TRUE(fresh.Avatar().IsHidden());

        c.act(fresh, *enemy);
        int ended = 0;
        while (stealth->IsActive() && ended < 400) {
            fresh.Frame();
            ++ended;
        }
        EXPECT_GE(ended, c.framesToEnd);
        EXPECT_LE(ended, c.framesToEnd + 1);
        EXPECT_FALSE(stealth->IsActive());
        EXPECT_FALSE(fresh.Avatar().IsHidden());
        EXPECT_EQ(LastMarker(*stealth->GetScene()), "Unstealth");
        EXPECT_LT(fresh.Avatar().GetTimeSinceEvent(), 0.015f);

        // The next hiding after the full quiet time again.
        int frames = 0;
        while (!stealth->IsActive() && frames < 500) {
            fresh.Frame();
            ++frames;
        }
        EXPECT_GE(frames, 99);
        EXPECT_LE(frames, 102);
    }
}

// With 3 s of hiding, the warning plays once the last 2 s begin and the avatar's glow pulses.
TEST_F(StealthTest, TheLastTwoSecondsWarnAndTheGlowPulses)
{
    Enemy({7.0f, 5.0f});
    Stealth* stealth = Make();
    ASSERT_NEAR(SecondsUntilActive(*stealth), 1.0f, 0.025f);
    test.Run(95);
    EXPECT_EQ(LastMarker(*stealth->GetScene()), "InStealth") << "the fade-out has come to rest";
    EXPECT_GT(stealth->GetActiveTimer(), 2.0f);
    test.Run(10);
    EXPECT_LE(stealth->GetActiveTimer(), 2.0f);
    EXPECT_EQ(LastMarker(*stealth->GetScene()), "AboutToUnstealth");

    float lowest = 1.0f, highest = 0.0f;
    for (int frame = 0; frame < 150; ++frame) {
        test.Frame();
        lowest = std::min(lowest, avatar().GetGlowAlpha());
        highest = std::max(highest, avatar().GetGlowAlpha());
    }
    EXPECT_GT(highest - lowest, 0.1f) << "the glow pulses";
    EXPECT_TRUE(stealth->IsActive());
}

// Empty lists read 0: no quiet time to wait (the indicator is full, not a division by zero) and
// no hiding time, so the hiding ends on the next frame.
TEST_F(StealthTest, EmptyListsHideAtOnceAndEndAtOnce)
{
    g_vars.StealthTimeToActivate.clear();
    g_vars.StealthActiveTime.clear();
    Enemy({6.0f, 5.0f});
    Stealth* stealth = Make();
    test.Frame();
    EXPECT_TRUE(stealth->IsActive());
    EXPECT_TRUE(stealth->IsIndicatorFull());
    test.Frame();
    EXPECT_FALSE(stealth->IsActive());
    EXPECT_FALSE(avatar().IsHidden());
}

std::string Save(Level& level)
{
    Qel::MemoryStream out(0, Qel::MemoryStream::AutoResize);
    WriteLevelCheckpoint(level, out);
    return std::string(reinterpret_cast<const char*>(out.GetData()), size_t(out.GetSize()));
}

std::unique_ptr<Level> Restore(const std::string& text, std::string& error)
{
    Qel::MemoryStream in(text.data(), int32_t(text.size()), 0);
    return ReadLevelCheckpoint(in, error);
}

TEST_F(StealthTest, CheckpointStateSavesLoadsAndSavesTheSameWaitingAndHiding)
{
    Enemy({7.0f, 5.0f});
    Stealth* stealth = Make(1);
    for (const int frames : {20, 100}) {
        test.Run(frames);
        const bool active = stealth->IsActive();
        SCOPED_TRACE(active ? "hiding" : "waiting");
        const std::string text = Save(*test.level);
        std::string error;
        std::unique_ptr<Level> restored = Restore(text, error);
        ASSERT_NE(restored, nullptr) << error;
        EXPECT_EQ(Save(*restored), text);
        ASSERT_EQ(restored->GetAvatar()->GetHelpers().size(), 1u);
        auto* back = dynamic_cast<Stealth*>(restored->GetAvatar()->GetHelpers()[0]);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->IsActive(), active);
        EXPECT_NEAR(back->GetActiveTimer(), stealth->GetActiveTimer(), 1e-4f);
        EXPECT_EQ(LastMarker(*back->GetScene()), active ? "InStealth" : "Normal");
    }
    EXPECT_TRUE(stealth->IsActive()) << "both states were saved";
}

// A scripted run with the game's own tuning: the avatar waits at the edge of a field of chompers
// for 2 s, then swims right through it with the arrow key held, in fixed 10 ms frames. Alone it
// is bitten; with a Stealth helper at its last upgrade it is hidden before it sets off and passes.
struct FieldRun {
    int hits = 0;
    bool through = false;
    bool hidden = false;
};

FieldRun SwimThroughTheChompers(bool withStealth)
{
    TestLevel test;
    const GameTest::DemoData demo;
    EXPECT_TRUE(g_vars.Load(demo.Path("Config.cfg")));
    test.PlaceAvatar({0, 0});
    test.Start();
    if (withStealth)
        test.level->SetHelper(Stealth::Kind, 3);
    for (const Vector2& at : {Vector2(4.0f, -1.8f), Vector2(7.0f, 1.8f), Vector2(10.0f, -1.8f)})
        test.Add<Chomper>(at, "chomper");
    FieldRun run;
    float quiet = 0.0f;
    for (int frame = 0; frame < 1000 && !run.through; ++frame) {
        if (frame == 200)
            test.Input(Qel::InputEvent(Qel::ButtonPressed, "KEYBOARD", 0, "RIGHT_ARROW"));
        test.Frame();
        const float now = test.Avatar().GetTimeSinceEvent();
        run.hits += now < quiet ? 1 : 0;
        quiet = now;
        run.hidden = run.hidden || test.Avatar().IsHiddenFromEnemies();
        run.through = test.Avatar().GetPosition().x > 13.0f;
    }
    test.Input(Qel::InputEvent(Qel::ButtonReleased, "KEYBOARD", 0, "RIGHT_ARROW"));
    return run;
}

TEST(StealthTables, AScriptedRunPastAFieldOfChompers)
{
    const FieldRun alone = SwimThroughTheChompers(false);
    EXPECT_GE(alone.hits, 1) << "without help the chompers bite";
    EXPECT_FALSE(alone.hidden);
    EXPECT_FALSE(alone.through);
    const FieldRun helped = SwimThroughTheChompers(true);
    EXPECT_TRUE(helped.hidden);
    EXPECT_EQ(helped.hits, 0);
    EXPECT_TRUE(helped.through);
}

} // namespace StealthTests
