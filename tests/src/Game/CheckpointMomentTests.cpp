// When a checkpoint is taken: a friend found, a saving trigger met, asks for one, and the level
// hands it to the in-game screen only at a moment when no enemy is within the avatar's reach, none
// is latched on and none is charging; the save asked for at another moment waits for the first
// moment that holds. The level is steered by key events, as the player steers it.

#include "Support/TestLevel.h"

#include "src/Common/GameVariables.h"
#include "src/Game/Avatar.h"
#include "src/Game/CheckpointMoment.h"
#include "src/Game/Objects/Creatures/Chaser.h"
#include "src/Game/Objects/Creatures/Chomper.h"
#include "src/Game/Objects/Creatures/Stem.h"
#include "src/Game/Objects/Props/AreaTrigger.h"

#include "QelEngine/Common/InputEvent.h"

#include <gtest/gtest.h>

namespace CheckpointMomentTests {

using GameTest::TestCreature;
using GameTest::TestLevel;
using Qel::Vector2;

// The avatar at full speed 2, the creatures waking within 9 units, the chomper and the chaser as
// their own tests tune them.
void Tune()
{
    g_vars.CreatureActivateDistance = 9.0f;
    g_vars.PelamiraSpeed = 2.0f;
    g_vars.Inertia = 10.0f;
    g_vars.PelamiraRushSpeedThreshold = 100.0f;
    g_vars.LosingFriendsSpeed = 100.0f;
    g_vars.FriendRoamSpeed = 0.5f;
    g_vars.EnemyHitForces = {1.0f};
    g_vars.ChomperHitForce = 2.0f;
    g_vars.ChomperRoamSpeed = 1.0f;
    g_vars.ChomperAttackRadius = 3.0f;
    g_vars.ChomperRoamDeceleration = 2.0f;
    g_vars.ChomperRoamAcceleration = 0.5f;
    g_vars.ChomperAttackAcceleration = 8.0f;
    g_vars.ChomperAttackSpeed = 5.0f;
    g_vars.ChomperLoseTargetRadius = 6.0f;
    g_vars.ChaserAttackRadius = 5.0f;
    g_vars.ChaserAttackTime = 1.5f;
    g_vars.ChaserAttackAcceleration = 10.0f;
    g_vars.ChaserAttackSpeed = 5.0f;
    g_vars.ChaserAttackDeceleration = 6.0f;
    g_vars.ChaserWaitBeforeReturnTime = 1.0f;
    g_vars.ChaserReturnAcceleration = 2.0f;
    g_vars.ChaserReturnSpeed = 1.5f;
    g_vars.FriendChasedPanicRadius = 1.5f;
    g_vars.FriendChasedPanicTime = 1.5f;
    g_vars.FriendChasedPanicSpeed = 3.0f;
}

void Key(TestLevel& test, Qel::InputEventType type, const char* key)
{
    test.Input(Qel::InputEvent(type, "KEYBOARD", 0, key));
}

// A trigger round the avatar that saves a checkpoint as it fires (in the next frame).
void SavingTriggerAtTheAvatar(TestLevel& test)
{
    auto* trigger = test.Add<AreaTrigger>(test.Avatar().GetPosition(), "save");
    trigger->SetSaveOnTrigger(true);
}

// A friend found within reach of an enemy asks for a checkpoint that waits while the avatar stays
// there; the arrow key takes the avatar off, and the checkpoint is asked of the screen in the
// first frame that ends with the avatar out of the enemy's reach, at every frame rate.
TEST(CheckpointMomentTest, AFriendFoundWithinReachOfAnEnemySavesInTheFirstFrameOutOfItsReach)
{
    for (const int frameMs : {7, 10, 33}) {
        SCOPED_TRACE(frameMs);
        TestLevel test;
        Tune();
        test.PlaceAvatar({0.0f, 0.0f});
        Level& level = test.Start();
        const TestCreature* enemy = test.Add<TestCreature>({3.0f, 0.0f}, "enemy");
        auto* stem = test.Add<Stem>({0.2f, 0.0f}, "friend");
        stem->SetMoveSpeed(0.0f);
        stem->SetSaveOnTrigger(true);
        const auto apart = [&] { return (test.Avatar().GetPosition() - enemy->GetPosition()).GetLength(); };

        for (int ms = 0; ms < 1000; ms += frameMs)
            test.Frame(frameMs);
        ASSERT_TRUE(stem->IsInTrain()) << "the friend did not join";
        EXPECT_LT(apart(), CheckpointMoment::kReach);
        EXPECT_TRUE(test.screen.Calls("RequestCheckpoint").empty()) << "saved with the enemy within reach";
        EXPECT_TRUE(level.IsCheckpointWaiting());

        Key(test, Qel::ButtonPressed, "LEFT_ARROW");
        float before = apart();
        for (int ms = 0; ms < 5000 && test.screen.Calls("RequestCheckpoint").empty(); ms += frameMs) {
            before = apart();
            test.Frame(frameMs);
        }
        ASSERT_EQ(test.screen.Calls("RequestCheckpoint").size(), 1u) << "no checkpoint out of the enemy's reach";
        EXPECT_LT(before, CheckpointMoment::kReach) << "the frame before was out of reach already";
        EXPECT_GE(apart(), CheckpointMoment::kReach);
        EXPECT_FALSE(level.IsCheckpointWaiting());
        EXPECT_TRUE(stem->IsInTrain());
    }
}

// A saving trigger met while a chomper is latched on asks for a checkpoint that waits: through the
// shake of the keys that frees the avatar, and while the chomper flees from within reach; it is
// asked of the screen once the chomper is out of reach.
TEST(CheckpointMomentTest, ASaveAskedWhileAChomperIsLatchedOnWaitsUntilTheKeysShakeItOffAndItHasFled)
{
    TestLevel test;
    Tune();
    test.PlaceAvatar({0.0f, 0.0f});
    Level& level = test.Start();
    auto* chomper = test.Add<Chomper>({2.0f, 0.0f}, "chomper");
    for (int frame = 0; frame < 500 && chomper->GetPhase() != Chomper::Latched; ++frame)
        test.Frame();
    ASSERT_EQ(chomper->GetPhase(), Chomper::Latched);
    SavingTriggerAtTheAvatar(test);
    test.Run(50);
    EXPECT_TRUE(level.IsCheckpointWaiting());
    EXPECT_TRUE(test.screen.Calls("RequestCheckpoint").empty()) << "saved with a chomper latched on";

    // The keys turned every 40 ms shake it off.
    int turn = 0;
    for (int ms = 0; ms < 3000 && chomper->GetPhase() == Chomper::Latched; ms += 10, ++turn) {
        if (turn % 4 == 0) {
            Key(test, Qel::ButtonReleased, turn % 8 ? "RIGHT_ARROW" : "LEFT_ARROW");
            Key(test, Qel::ButtonPressed, turn % 8 ? "LEFT_ARROW" : "RIGHT_ARROW");
        }
        test.Frame();
        if (chomper->GetPhase() == Chomper::Latched) {
            EXPECT_TRUE(test.screen.Calls("RequestCheckpoint").empty()) << "saved with a chomper latched on";
        }
    }
    Key(test, Qel::ButtonReleased, "LEFT_ARROW");
    Key(test, Qel::ButtonReleased, "RIGHT_ARROW");
    ASSERT_NE(chomper->GetPhase(), Chomper::Latched) << "the keys did not shake the chomper off";

    const auto apart = [&] { return (test.Avatar().GetPosition() - chomper->GetPosition()).GetLength(); };
    for (int frame = 0; frame < 500 && test.screen.Calls("RequestCheckpoint").empty(); ++frame) {
        test.Frame();
        if (test.screen.Calls("RequestCheckpoint").empty()) {
            EXPECT_LT(apart(), CheckpointMoment::kReach) << "the chomper is out of reach, and nothing saved";
        }
    }
    ASSERT_EQ(test.screen.Calls("RequestCheckpoint").size(), 1u) << "no checkpoint once the chomper fled";
    EXPECT_GE(apart(), CheckpointMoment::kReach);
    EXPECT_TRUE(test.Avatar().GetLatchedEnemies().empty());
}

// A saving trigger met while a chaser charges at a friend, out of the avatar's reach all along,
// asks for a checkpoint that waits for the charge to end.
TEST(CheckpointMomentTest, ASaveAskedWhileAnEnemyChargesWaitsForTheChargeToEnd)
{
    TestLevel test;
    Tune();
    test.PlaceAvatar({0.0f, 0.0f});
    Level& level = test.Start();
    auto* chaser = test.Add<Chaser>({6.0f, 0.0f}, "chaser");
    auto* stem = test.Add<Stem>({6.0f, 4.0f}, "friend");
    stem->SetMoveSpeed(0.0f);
    for (int frame = 0; frame < 500 && chaser->GetPhase() != Chaser::Charge; ++frame)
        test.Frame();
    ASSERT_EQ(chaser->GetPhase(), Chaser::Charge) << "the chaser did not charge at the friend";
    SavingTriggerAtTheAvatar(test);

    int charging = 0;
    for (int frame = 0; frame < 600 && test.screen.Calls("RequestCheckpoint").empty(); ++frame) {
        EXPECT_GE((chaser->GetPosition() - test.Avatar().GetPosition()).GetLength(), CheckpointMoment::kReach);
        if (chaser->GetPhase() == Chaser::Charge)
            ++charging;
        test.Frame();
        if (chaser->GetPhase() == Chaser::Charge) {
            EXPECT_TRUE(test.screen.Calls("RequestCheckpoint").empty()) << "saved during the charge";
        }
    }
    EXPECT_GT(charging, 50) << "the trigger fired after the charge";
    ASSERT_EQ(test.screen.Calls("RequestCheckpoint").size(), 1u) << "no checkpoint after the charge";
    EXPECT_FALSE(level.IsCheckpointWaiting());
    EXPECT_NE(chaser->GetPhase(), Chaser::Charge);
}

} // namespace CheckpointMomentTests
