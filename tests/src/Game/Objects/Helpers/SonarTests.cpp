// The Sonar helper in a running level: it reloads, stops once an enemy comes near and blasts the
// enemies and swarm parts round it away, the nearest and the smallest the hardest; an enemy that
// leaves while it stops sends it back to waiting, ready to stop again at once; and its checkpoint
// state in each state.

#include "Support/HelperLevel.h"
#include "Support/HelperTargets.h"
#include "Support/TestLevel.h"

#include "src/Common/GameVariables.h"
#include "src/Game/Objects/Helpers/Freezer.h"
#include "src/Game/Objects/Helpers/Sonar.h"

#include <gtest/gtest.h>

#include <set>

namespace SonarTests {

using GameTest::RestoreCheckpoint;
using GameTest::RunUntil;
using GameTest::SaveCheckpoint;
using GameTest::StillEnemy;
using GameTest::TestLevel;
using GameTest::TestSwarm;
using Qel::Vector2;

void Tune()
{
    g_vars.CreatureActivateDistance = 50.0f;
    g_vars.SonarScale = {1.0f, 1.5f};
    g_vars.SonarReloadTime = {0.5f};
    g_vars.SonarDefaultAlertRadius = 3.0f;
    g_vars.SonarDefaultPushRadius = 2.0f;
    g_vars.SonarMaxPushForce = {10.0f, 12.0f};
    g_vars.SonarMinPushForce = {2.0f, 4.0f};
}

Sonar* StartWithSonar(TestLevel& test, int upgradeLevel)
{
    Tune();
    return GameTest::StartWithHelper<Sonar>(test, upgradeLevel);
}

// One enemy at an offset from the Sonar when the blast goes off: the impulse it gets. The push
// falls from the largest force at the centre to the smallest at the rim (radius 2 x size + the
// enemy's), divided by the enemy's radius + 0.5; an enemy at the very centre goes the way the
// Sonar faces (up) with the largest force.
TEST(SonarTables, TheBlastPushesByDistanceAndSize)
{
    struct Case {
        const char* what;
        int level;
        Vector2 offset;
        float radius;
        bool pushable;
        float speed;
        Vector2 impulse; // (0, 0): none
    };
    const Case cases[] = {
        {"centre", 0, {0.0f, 0.0f}, 0.5f, true, 1.0f, {0.0f, -10.0f}},
        {"near, large", 0, {1.0f, 0.0f}, 0.5f, true, 1.0f, {6.8f, 0.0f}},
        {"near, small", 0, {1.0f, 0.0f}, 0.1f, true, 1.0f, {(10.0f - 8.0f / 2.1f) / 0.6f, 0.0f}},
        {"rim", 0, {0.0f, 2.4f}, 0.5f, true, 1.0f, {0.0f, 2.32f}},
        {"beyond the rim", 0, {2.6f, 0.0f}, 0.5f, true, 1.0f, {0.0f, 0.0f}},
        {"level 1: a larger blast", 1, {-2.6f, 0.0f}, 0.5f, true, 1.0f, {-(12.0f - 8.0f * 2.6f / 3.5f), 0.0f}},
        {"not pushable", 0, {1.0f, 0.0f}, 0.5f, false, 1.0f, {0.0f, 0.0f}},
        {"not moving", 0, {1.0f, 0.0f}, 0.5f, true, 0.0f, {0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestLevel test;
        Sonar* sonar = StartWithSonar(test, c.level);
        ASSERT_NE(sonar, nullptr);
        auto* enemy = test.Add<StillEnemy>({5.0f, 5.0f}, "enemy");
        enemy->pushable = c.pushable;
        enemy->SetSpeed(c.speed);
        enemy->SetRadius(c.radius);
        auto* swarm = test.Add<TestSwarm>({5.0f, 5.0f}, "swarm");
        test.Frame(); // the enemy is activated
        ASSERT_NE(test.level->GetEnemies().IndexOf(enemy), -1);
        enemy->SetPosition(sonar->GetPosition() + c.offset);
        sonar->Blast();
        if (c.impulse.GetSquaredLength() == 0.0f) {
            EXPECT_TRUE(enemy->impulses.empty());
        } else {
            ASSERT_EQ(enemy->impulses.size(), 1u);
            EXPECT_NEAR(enemy->impulses[0].x, c.impulse.x, 1e-4f);
            EXPECT_NEAR(enemy->impulses[0].y, c.impulse.y, 1e-4f);
        }
        const Vector2 at = sonar->GetPosition();
        ASSERT_EQ(swarm->calls.size(), 1u);
        EXPECT_EQ(swarm->calls[0], Qel::Sprintf("push %.2f %.2f %.2f %d", double(at.x), double(at.y),
                                                c.level == 0 ? 2.0 : 3.0, c.level));
    }
}

// With an enemy near: it reloads for its reload time, stops, blasts 1.1 s after it began and
// reloads again after 3 s; each state saves, restores and saves the same.
TEST(SonarTables, ItReloadsStopsAndBlasts)
{
    TestLevel test;
    Sonar* sonar = StartWithSonar(test, 0);
    ASSERT_NE(sonar, nullptr);
    auto* enemy = test.Add<StillEnemy>({0.0f, -2.5f}, "enemy");
    enemy->pushable = true;
    EXPECT_EQ(sonar->GetScale(), 1.0f);

    struct Change {
        Sonar::State state;
        int frame;
    };
    std::vector<Change> changes{{sonar->GetPulseState(), 0}};
    std::set<int> saved;
    int frame = 0;
    int blastFrame = -1;
    const bool again = RunUntil(
        test,
        [&] {
            const Sonar::State state = sonar->GetPulseState();
            if (state != changes.back().state)
                changes.push_back({state, frame});
            if (blastFrame < 0 && !enemy->impulses.empty())
                blastFrame = frame;
            if (saved.insert(int(state)).second) {
                const std::string text = SaveCheckpoint(*test.level);
                std::string error;
                std::unique_ptr<Level> restored = RestoreCheckpoint(text, error);
                EXPECT_NE(restored, nullptr) << error;
                if (restored) {
                    EXPECT_EQ(SaveCheckpoint(*restored), text) << "state " << int(state);
                }
            }
            ++frame;
            return changes.size() == 4;
        },
        1500);
    ASSERT_TRUE(again) << "state " << int(sonar->GetPulseState());
    EXPECT_EQ(changes[1].state, Sonar::Stopping);
    EXPECT_NEAR(changes[1].frame, 51, 1) << "the reload";
    EXPECT_EQ(changes[2].state, Sonar::Pulsing);
    EXPECT_LT(sonar->GetVelocity().GetLength(), 0.5f);
    EXPECT_NEAR(blastFrame - changes[2].frame, 110, 1);
    EXPECT_EQ(enemy->impulses.size(), 1u) << "a single blast";
    EXPECT_EQ(changes[3].state, Sonar::Reloading);
    EXPECT_NEAR(changes[3].frame - changes[2].frame, 300, 2);
    EXPECT_NEAR(sonar->GetTimer(), 0.5f, 0.011f);
}

// Without an enemy near it never stops; an empty reload list shows the indicator full and lets
// it stop as soon as one comes.
TEST(SonarTables, NoEnemyNoStopAndAnEmptyReloadListNoWait)
{
    TestLevel test;
    Sonar* sonar = StartWithSonar(test, 0);
    ASSERT_NE(sonar, nullptr);
    test.Add<StillEnemy>({0.0f, 6.0f}, "far");
    test.Run(100);
    EXPECT_EQ(sonar->GetPulseState(), Sonar::Reloading);
    EXPECT_TRUE(sonar->IsIndicatorFull());

    TestLevel empty;
    Sonar* quick = StartWithSonar(empty, 0);
    ASSERT_NE(quick, nullptr);
    g_vars.SonarReloadTime.clear();
    empty.level->SetHelper(Sonar::Kind, 0);
    quick = dynamic_cast<Sonar*>(empty.level->GetCurrentHelper());
    ASSERT_NE(quick, nullptr);
    empty.Add<StillEnemy>({0.0f, -2.0f}, "near")->pushable = true;
    empty.Run(3);
    EXPECT_NE(quick->GetPulseState(), Sonar::Reloading);
    EXPECT_TRUE(quick->IsIndicatorFull());
}

// The enemy leaves while the Sonar stops: it goes back to waiting with its reload spent, and
// stops again as soon as another enemy comes near.
TEST(SonarTables, AnEnemyLeavingWhileItStopsLeavesItReadyToStopAgain)
{
    TestLevel test;
    Sonar* sonar = StartWithSonar(test, 0);
    ASSERT_NE(sonar, nullptr);
    auto* enemy = test.Add<StillEnemy>({0.0f, -2.5f}, "enemy");
    enemy->pushable = true;
    ASSERT_TRUE(RunUntil(test, [&] { return sonar->GetPulseState() == Sonar::Stopping; }));
    enemy->Remove();
    ASSERT_TRUE(RunUntil(test, [&] { return sonar->GetPulseState() == Sonar::Reloading; }, 300));
    EXPECT_LT(sonar->GetTimer(), 0.0f);
    test.Run(5);
    EXPECT_EQ(sonar->GetPulseState(), Sonar::Reloading);
    test.Add<StillEnemy>({0.0f, -2.5f}, "another")->pushable = true;
    test.Run(2);
    EXPECT_EQ(sonar->GetPulseState(), Sonar::Stopping);
}

// The checkpoint with one field of a class's section replaced: the field that many lines before
// the section's end.
std::string WithField(const std::string& text, const std::string& className, int fromEnd, const std::string& value)
{
    const size_t start = text.find("\n\"" + className + "\" {\n");
    if (start == std::string::npos)
        return text;
    size_t end = text.find("\n}\n", start);
    size_t line = end;
    for (int i = 0; i < fromEnd; ++i)
        line = text.rfind('\n', line - 1);
    const size_t lineEnd = text.find('\n', line + 1);
    return text.substr(0, line + 1) + "\tfld " + value + text.substr(lineEnd);
}

// A state or radius that the area helpers cannot be in is refused with the checkpoint.
TEST(SonarTables, ACheckpointWithAStateOutOfRangeIsRefused)
{
    struct Case {
        int kind;
        const char* className;
        int fromEnd;
        const char* value;
        const char* error;
    };
    const Case cases[] = {
        {Sonar::Kind, "Sonar", 2, "7", "Sonar state 7 is outside 0..2"},
        {Freezer::Kind, "Freezer", 3, "-1", "Freezer state -1 is outside 0..2"},
        {Freezer::Kind, "Freezer", 1, "-2", "Freezer freeze radius -2 is not a radius"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        TestLevel test;
        Tune();
        test.PlaceAvatar({0, 0});
        test.Start();
        test.level->SetHelper(c.kind, 0);
        test.Run(3);
        const std::string text = SaveCheckpoint(*test.level);
        const std::string bad = WithField(text, c.className, c.fromEnd, c.value);
        ASSERT_NE(bad, text);
        std::string error;
        EXPECT_EQ(RestoreCheckpoint(bad, error), nullptr);
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

} // namespace SonarTests
