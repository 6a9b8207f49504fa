// The stem: a friend placed to be collected, which joins the avatar's train when touched and
// fires its trigger actions the first time only.

#include "Support/TestLevel.h"

#include "src/Common/GameVariables.h"
#include "src/Game/Avatar.h"
#include "src/Game/Objects/Creatures/Stem.h"

#include <gtest/gtest.h>

namespace StemTests {

using GameTest::TestLevel;

TEST(StemTest, AStemJoinsTheTrainOnTouchAndFiresItsTriggerOnce)
{
    TestLevel test;
    g_vars.CreatureActivateDistance = 6.0f;
    g_vars.FriendRoamSpeed = 0.5f;
    test.PlaceAvatar({0, 0});
    test.Start();

    auto* stem = new Stem;
    stem->SetPosition({0.3f, 0});
    stem->SetGoal("Bring it home");
    test.level->AddObject(stem);
    test.Frame();
    EXPECT_TRUE(stem->IsInTrain());
    EXPECT_TRUE(stem->IsAttached());
    EXPECT_EQ(test.screen.Calls("ShowGoalMessage").size(), 1u);

    // Lost and taken back: no second trigger.
    ASSERT_EQ(test.Avatar().GetTrain().ReleaseFriend(false), stem);
    stem->SetPosition({0.3f, 0});
    test.Frame();
    EXPECT_TRUE(stem->IsInTrain());
    EXPECT_EQ(test.screen.Calls("ShowGoalMessage").size(), 1u);
}

} // namespace StemTests
