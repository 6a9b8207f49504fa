// The Fighter helper in a running level: it fights only enemies smaller than its attack radius
// that may be fought, converts them so that they flee away from it, gives up a charge after
// 1.5 s with the full delay, goes for a swarm part only when no creature is a candidate, and
// keeps its numbers when it sits right on its enemy; its checkpoint state in each state.

#include "Support/DemoData.h"
#include "Support/HelperLevel.h"
#include "Support/HelperTargets.h"
#include "Support/LogRecorder.h"
#include "Support/TestLevel.h"

#include "src/Common/GameVariables.h"
#include "src/Game/Objects/Helpers/Fighter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace FighterTests {

using GameTest::RestoreCheckpoint;
using GameTest::RunUntil;
using GameTest::SaveCheckpoint;
using GameTest::StillEnemy;
using GameTest::TestLevel;
using GameTest::TestSwarm;
using Qel::Vector2;

bool IsFinite(const Vector2& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}

void Tune()
{
    g_vars.CreatureActivateDistance = 50.0f;
    g_vars.FighterRadius = {0.5f, 0.6f};
    g_vars.FighterSearchEnemyRadius = 4.0f;
    g_vars.FighterDelayBetweenAttacks = {0.3f};
    g_vars.FriendConvertedFromEnemyPanicTime = 1.0f;
    g_vars.FriendConvertedFromEnemyPanicSpeed = 2.0f;
    g_vars.FriendRoamSpeed = 0.5f;
}

Fighter* StartWithFighter(TestLevel& test, int upgradeLevel = 0)
{
    Tune();
    return GameTest::StartWithHelper<Fighter>(test, upgradeLevel);
}

// One enemy within reach for five seconds: whether the Fighter converts it.
TEST(FighterTables, ItFightsOnlySmallerEnemiesThatMayBeFought)
{
    struct Case {
        const char* what;
        int level;
        float radius;
        bool fightable;
        float speed;
        float cooldown;
        bool converted;
    };
    const Case cases[] = {
        {"smaller", 0, 0.3f, true, 1.0f, 0.0f, true},
        {"as large as the attack radius", 0, 0.5f, true, 1.0f, 0.0f, false},
        {"smaller than a level 1 attack radius", 1, 0.5f, true, 1.0f, 0.0f, true},
        {"not to be fought", 0, 0.3f, false, 1.0f, 0.0f, false},
        {"not moving", 0, 0.3f, true, 0.0f, 0.0f, false},
        {"cooling down", 0, 0.3f, true, 1.0f, 100.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestLevel test;
        Fighter* fighter = StartWithFighter(test, c.level);
        ASSERT_NE(fighter, nullptr);
        auto* enemy = test.Add<StillEnemy>({2.0f, -1.5f}, "enemy");
        enemy->SetRadius(c.radius);
        enemy->fightable = c.fightable;
        enemy->SetSpeed(c.speed);
        enemy->SetAttackCooldown(c.cooldown);
        EXPECT_EQ(RunUntil(test, [&] { return enemy->IsFriend(); }, 500), c.converted);
        if (!c.converted) {
            EXPECT_FALSE(fighter->HasTarget());
        }
    }
}

// A converted enemy flees along the line from the Fighter through it; the hunt runs at the
// speed limit of 100, the follow at 4.
TEST(FighterTables, AConvertedEnemyFleesAwayFromIt)
{
    TestLevel test;
    Fighter* fighter = StartWithFighter(test);
    ASSERT_NE(fighter, nullptr);
    auto* enemy = test.Add<StillEnemy>({2.0f, -1.5f}, "enemy");
    EXPECT_EQ(fighter->GetMaxSpeed(), 4.0f);
    ASSERT_TRUE(RunUntil(test, [&] { return fighter->HasTarget(); }, 300));
    EXPECT_TRUE(fighter->IsCharging());
    test.Frame();
    EXPECT_EQ(fighter->GetMaxSpeed(), 100.0f);
    ASSERT_TRUE(RunUntil(test, [&] { return enemy->IsFriend(); }, 300));
    const Vector2 from = fighter->GetPosition();
    const Vector2 start = enemy->GetPosition();
    test.Run(30);
    const Vector2 moved = enemy->GetPosition() - start;
    const Vector2 away = start - from;
    EXPECT_GT(moved.GetLength(), 0.1f);
    EXPECT_GT(moved.Dot(away) / (moved.GetLength() * away.GetLength()), 0.9f) << "along the line from the Fighter";
    EXPECT_FALSE(fighter->HasTarget());
    EXPECT_GT(fighter->GetRecoilTimer(), 0.0f);
}

// An enemy that cannot be hit once the charge has begun: the charge ends 1.5 s after it began,
// with the full delay before the next.
TEST(FighterTables, AChargeThatDoesNotReachItsEnemyEndsAfterOneAndAHalfSeconds)
{
    TestLevel test;
    Fighter* fighter = StartWithFighter(test);
    ASSERT_NE(fighter, nullptr);
    auto* enemy = test.Add<StillEnemy>({2.0f, -1.5f}, "enemy");
    ASSERT_TRUE(RunUntil(test, [&] { return fighter->HasTarget(); }, 300));
    enemy->SetAttackCooldown(100.0f);
    int frames = 0;
    ASSERT_TRUE(RunUntil(
        test,
        [&] {
            ++frames;
            return !fighter->HasTarget();
        },
        300));
    EXPECT_NEAR(frames, 151, 1);
    EXPECT_FALSE(enemy->IsFriend());
    EXPECT_FLOAT_EQ(fighter->GetAttackTimer(), 0.3f);
    EXPECT_FLOAT_EQ(fighter->GetRecoilTimer(), Fighter::RecoilTime);
    EXPECT_FALSE(fighter->IsCharging());
}

// A swarm part is only chosen while no creature is a candidate: first the creature, then the
// part, which it kills; every state on the way saves, restores and saves the same.
TEST(FighterTables, ASwarmPartIsChosenOnlyWithoutACreatureCandidate)
{
    TestLevel test;
    Fighter* fighter = StartWithFighter(test);
    ASSERT_NE(fighter, nullptr);
    auto* swarm = test.Add<TestSwarm>({0.0f, 0.0f}, "swarm");
    const int part = swarm->AddPart({-2.0f, -1.5f});
    auto* enemy = test.Add<StillEnemy>({2.0f, -1.5f}, "enemy");

    std::set<std::string> saved;
    bool creatureFirst = false;
    const bool done = RunUntil(
        test,
        [&] {
            if (fighter->GetTargetCreature() == enemy)
                creatureFirst = !swarm->parts.empty();
            if (fighter->GetTargetSwarm()) {
                EXPECT_TRUE(enemy->IsFriend()) << "the swarm only once the creature is done";
                EXPECT_EQ(fighter->GetTargetPart(), part);
            }
            const std::string state = Qel::Sprintf("%d %d %d %d", fighter->GetTargetCreature() != nullptr,
                                                   fighter->GetTargetSwarm() != nullptr, fighter->IsCharging(),
                                                   fighter->GetRecoilTimer() > 0.0f);
            if (saved.insert(state).second) {
                const std::string text = SaveCheckpoint(*test.level);
                std::string error;
                std::unique_ptr<Level> restored = RestoreCheckpoint(text, error);
                EXPECT_NE(restored, nullptr) << error;
                if (restored) {
                    EXPECT_EQ(SaveCheckpoint(*restored), text) << state;
                }
            }
            return swarm->parts.empty() && !fighter->HasTarget();
        },
        1500);
    ASSERT_TRUE(done);
    EXPECT_TRUE(creatureFirst);
    EXPECT_GE(saved.size(), 5u);
}

// A Fighter whose speed the test holds at zero, so that it can sit exactly on its enemy.
class ParkedFighter : public Fighter {
public:
    using Helper::SetVelocity;
};

// Sitting exactly on its enemy there is no line between them: the enemy is still converted and
// flees the way the Fighter faces, and nothing turns into NaN.
TEST(FighterTables, SittingOnItsEnemyConvertsItWithoutNaN)
{
    TestLevel test;
    Tune();
    g_vars.FighterDelayBetweenAttacks.clear();
    test.PlaceAvatar({0, 0});
    test.Start();
    auto* enemy = test.Add<StillEnemy>({2.0f, -1.5f}, "enemy");
    test.Frame();
    auto* fighter = test.Add<ParkedFighter>({4.0f, -1.5f}, "fighter");
    fighter->ShowUpgradeStars();
    fighter->SetVelocity({0.0f, 0.0f});
    ASSERT_TRUE(RunUntil(
        test,
        [&] {
            fighter->SetVelocity({0.0f, 0.0f});
            return fighter->IsCharging();
        },
        50));
    // A frame at rest, so that its drawn position is its simulated one.
    test.Frame();
    fighter->SetVelocity({0.0f, 0.0f});
    ASSERT_FALSE(enemy->IsFriend());
    enemy->SetPosition(fighter->GetPosition());
    GameTest::LogRecorder log;
    test.Frame();
    ASSERT_TRUE(enemy->IsFriend());
    const Vector2 facing = VectorFromAngle(fighter->GetFacing());
    const Vector2 start = enemy->GetPosition();
    test.Run(30);
    const Vector2 moved = enemy->GetPosition() - start;
    EXPECT_GT(moved.Dot(facing), 0.9f * moved.GetLength()) << "the way the Fighter faces";
    EXPECT_TRUE(IsFinite(enemy->GetPosition()));
    EXPECT_TRUE(IsFinite(fighter->GetPosition()));
    EXPECT_TRUE(IsFinite(fighter->GetVelocity()));
    EXPECT_TRUE(std::isfinite(fighter->GetFacing()));
    EXPECT_GT((enemy->GetPosition() - start).GetLength(), 0.1f);
    EXPECT_EQ(log.Text().find("NaN"), std::string::npos) << log.Text();
}

// Asked for its enemy's position without one, it stops the program with a message.
TEST(FighterDeathTest, TheEnemyPositionWithoutAnEnemyIsFatal)
{
    TestLevel test;
    Fighter fighter;
    EXPECT_EXIT(fighter.GetEnemyPosition(), testing::ExitedWithCode(1), "Fighter::GetEnemyPosition\\(\\) - no enemy");
}

// Its target leaves the level mid-charge: the Fighter lets go of it, creature or swarm, and
// waits the full delay for the next charge.
TEST(FighterTables, ATargetLeavingTheLevelIsLetGo)
{
    for (const bool swarmTarget : {false, true}) {
        SCOPED_TRACE(swarmTarget ? "swarm" : "creature");
        TestLevel test;
        Fighter* fighter = StartWithFighter(test);
        ASSERT_NE(fighter, nullptr);
        GameObject* target = nullptr;
        if (swarmTarget) {
            auto* swarm = test.Add<TestSwarm>({0.0f, 0.0f}, "swarm");
            swarm->AddPart({2.0f, -1.5f});
            target = swarm;
        } else {
            target = test.Add<StillEnemy>({2.0f, -1.5f}, "enemy");
        }
        ASSERT_TRUE(RunUntil(test, [&] { return fighter->HasTarget(); }, 300));
        target->Remove();
        test.Frame();
        EXPECT_FALSE(fighter->HasTarget());
        EXPECT_EQ(fighter->GetTargetPart(), -1);
        EXPECT_FALSE(fighter->IsCharging());
        EXPECT_NEAR(fighter->GetAttackTimer(), 0.3f, 0.011f);
        test.Run(50);
    }
}

// A swarm that is not kept in checkpoints.
class FleetingSwarm : public TestSwarm {
public:
    bool IsPersistent() const override { return false; }
};

// A checkpoint whose target does not come back: the restored Fighter waits for its next charge
// instead of going for nothing.
TEST(FighterTables, ATargetThatDoesNotComeBackFromACheckpointLeavesItWaiting)
{
    TestLevel test;
    Fighter* fighter = StartWithFighter(test);
    ASSERT_NE(fighter, nullptr);
    auto* swarm = test.Add<FleetingSwarm>({0.0f, 0.0f}, "swarm");
    swarm->AddPart({2.0f, -1.5f});
    ASSERT_TRUE(RunUntil(test, [&] { return fighter->GetTargetSwarm() != nullptr; }, 300));
    const std::string text = SaveCheckpoint(*test.level);
    std::string error;
    std::unique_ptr<Level> restored = RestoreCheckpoint(text, error);
    ASSERT_NE(restored, nullptr) << error;
    Fighter* back = nullptr;
    for (const auto& entry : restored->GetObjects())
        if (auto* found = Qel::DynamicCast<Fighter>(entry.item))
            back = found;
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(back->HasTarget());
    EXPECT_EQ(back->GetTargetPart(), -1);
    EXPECT_FALSE(back->IsCharging());
    EXPECT_FLOAT_EQ(back->GetAttackTimer(), 0.3f);
}

// A scripted run with the game's own tuning: the avatar swims right through a line of small
// enemies in spurts (the right arrow held for 0.6 s, then let go for 2.4 s), in fixed 10 ms
// frames. Alone it runs into them; with a Fighter they are all friends before it gets there.
struct FieldRun {
    int converted = 0;
    int hits = 0;
    bool through = false;
};

FieldRun SwimThroughTheField(bool withFighter)
{
    TestLevel test;
    const GameTest::DemoData demo;
    EXPECT_TRUE(g_vars.Load(demo.Path("Config.cfg")));
    test.PlaceAvatar({0, 0});
    test.Start();
    if (withFighter)
        test.level->SetHelper(Fighter::Kind, 0);
    std::vector<StillEnemy*> enemies;
    for (int i = 0; i < 4; ++i) {
        auto* enemy = test.Add<StillEnemy>({8.0f + 5.0f * float(i), 0.0f}, "enemy" + std::to_string(i));
        enemy->SetRadius(0.25f);
        enemies.push_back(enemy);
    }
    FieldRun run;
    float quiet = 0.0f;
    for (int frame = 0; frame < 8000 && !run.through && !test.Avatar().IsDead(); ++frame) {
        if (frame % 300 == 0)
            test.Input(Qel::InputEvent(Qel::ButtonPressed, "KEYBOARD", 0, "RIGHT_ARROW"));
        else if (frame % 300 == 60)
            test.Input(Qel::InputEvent(Qel::ButtonReleased, "KEYBOARD", 0, "RIGHT_ARROW"));
        test.Frame();
        const float now = test.Avatar().GetTimeSinceEvent();
        run.hits += now < quiet ? 1 : 0;
        quiet = now;
        run.through = test.Avatar().GetPosition().x > 25.0f;
    }
    for (StillEnemy* enemy : enemies)
        run.converted += enemy->IsFriend() ? 1 : 0;
    return run;
}

TEST(FighterTables, AScriptedRunThroughAFieldOfSmallEnemies)
{
    const FieldRun alone = SwimThroughTheField(false);
    EXPECT_EQ(alone.converted, 0);
    EXPECT_GE(alone.hits, 1) << "without help the avatar runs into them";
    EXPECT_FALSE(alone.through);
    const FieldRun helped = SwimThroughTheField(true);
    EXPECT_EQ(helped.converted, 4);
    EXPECT_EQ(helped.hits, 0);
    EXPECT_TRUE(helped.through);
}

} // namespace FighterTests
