// The friends' house: friends sent home swim in, and the house fills, scores and fires.

#include "Support/TestLevel.h"

#include "src/Common/GameVariables.h"
#include "src/Game/FriendsHouse.h"
#include "src/Game/Objects/Creatures/Stem.h"

#include <gtest/gtest.h>

#include <vector>

namespace FriendsHouseTests {

using GameTest::TestLevel;

TEST(FriendsHouseTest, FriendsSentHomeSwimInAndTheHouseFillsAndFires)
{
    TestLevel test;
    g_vars.CreatureActivateDistance = 6.0f;
    g_vars.FriendRoamSpeed = 0.5f;
    g_vars.BringFriendScore = 100;
    test.PlaceAvatar({0, 0});
    test.Start();
    Level& level = *test.level;

    auto* house = new FriendsHouse;
    house->SetPosition({3, 3});
    house->SetCount(2);
    house->SetGoal("Filled");
    level.AddObject(house);
    std::vector<Stem*> stems;
    for (int i = 0; i < 2; ++i) {
        stems.push_back(test.Add<Stem>({0, 4.0f + float(i)}));
        stems.back()->SendToHouse(house);
    }
    EXPECT_EQ(house->GetNeeded(), 0);
    for (int i = 0; i < 1000 && !house->IsFilled(); ++i)
        test.Frame();
    EXPECT_TRUE(house->IsFilled());
    EXPECT_EQ(house->GetFriendsDelivered(), 2);
    EXPECT_EQ(house->GetSoundIndex(), 2);
    EXPECT_EQ(level.GetHelperState()[HelperState::FriendsHoused], 2);
    EXPECT_EQ(test.screen.Last("ShowGoalMessage"), "ShowGoalMessage Filled");
    EXPECT_TRUE(level.GetFriends().IsEmpty()) << "the house took them out of the level";
    // The twentieth friend of a house scores 190 more than the first.
    EXPECT_EQ(FriendsHouse::GetScore(19), 100 + 190);
    // A counter from a saved game never takes the score past the int range.
    EXPECT_EQ(FriendsHouse::GetScore(2147483647), 2147483647);
}

} // namespace FriendsHouseTests
