// Bubble walls: a box as large as the picture that blocks the avatar until its friends' house
// is filled, thinning as friends arrive; landmarks are named points.

#include "Support/FriendScene.h"
#include "Support/LogRecorder.h"
#include "Support/TestLevel.h"

#include "src/Common/GameVariables.h"
#include "src/Common/LightQueue.h"
#include "src/Common/RenderQueue.h"
#include "src/Game/FriendsHouse.h"
#include "src/Game/LevelCheckpoint.h"
#include "src/Game/Objects/Props/BubbleWall.h"
#include "src/Game/Objects/Props/Landmark.h"

#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/InputEvent.h"
#include "QelEngine/Common/MemoryStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace BubbleWallTests {

using GameTest::LastMarker;
using GameTest::TestLevel;
using Qel::Vector2;

// The wall gets no size here, since it takes its box from its scene. The name matters only to
// tests that look the wall up or let a house refer to it.
BubbleWall* AddWall(TestLevel& test, const Vector2& at, const std::string& name = {})
{
    return test.Add<BubbleWall>(at, name);
}

// The count is how many friends fill the house. A house without a wall name works on the nearest
// wall, so where a test puts its walls decides which one reacts.
FriendsHouse* AddHouse(TestLevel& test, const Vector2& at, int count, const std::string& wallName = {})
{
    auto* house = new FriendsHouse;
    house->SetPosition(at);
    house->SetCount(count);
    house->SetBubbleWallName(wallName);
    test.level->AddObject(house);
    return house;
}

// A friend arriving at the house.
void Deliver(TestLevel& test, FriendsHouse& house)
{
    auto* arriving = new Creature;
    arriving->SetScene(GameTest::FriendScene());
    arriving->SetFriend(true);
    arriving->SetPosition(house.GetPosition());
    // The arriving friend is a real object of the level when the house takes it, and it is removed
    // right after. The house keeps its own tally, so later deliveries add up although the earlier
    // creatures have gone.
    test.level->AddObject(arriving);
    house.TakeFriend(arriving);
    arriving->Remove();
}

// IndexOf gives a negative value for an object that is not in the list, and 0 is a valid place,
// hence the comparison with >= 0.
bool IsInBlockerList(Level& level, Blocker* blocker)
{
    return level.GetBlockers().IndexOf(blocker) >= 0;
}

// The wall's time as a fraction of the way from "LockedMin" to "LockedMax".
float Thickness(const BubbleWall& wall)
{
    const Qel::Actor& scene = *wall.GetScene();
    const int32_t min = scene.GetMarkers().Get("LockedMin")->frame;
    const int32_t max = scene.GetMarkers().Get("LockedMax")->frame;
    return float(scene.GetFrame() - min) / float(max - min);
}

// At 256 pixels to the unit the picture is 1.5 x 1 units, centred on the position, which gives
// 3.25 to 4.75 by 1.5 to 2.5. The wall needs no house to block: it is in the level's blocker list
// as soon as it is added, with its scene standing still at full thickness.
TEST(BubbleWallTest, ItsBoxIsThePicturesExtentAndItBlocksFromTheStart)
{
    TestLevel test;
    test.PlaceAvatar({-10, -10});
    Level& level = test.Start();
    BubbleWall* wall = AddWall(test, {4, 2});
    // The test scene is 384 x 256 pixels.
    Qel::Aabb2 box;
    ASSERT_TRUE(wall->GetBox(box));
    EXPECT_EQ(box.min, Vector2(4.0f - 0.75f, 1.5f));
    EXPECT_EQ(box.max, Vector2(4.0f + 0.75f, 2.5f));
    EXPECT_TRUE(wall->IsBlocking());
    EXPECT_TRUE(IsInBlockerList(level, wall));
    EXPECT_FALSE(wall->IsPassThrough());
    EXPECT_FLOAT_EQ(Thickness(*wall), 1.0f) << "held at its thickest";
    EXPECT_FALSE(wall->GetScene()->IsPlaying());
}

// Each of the four friends takes a quarter off the wall, and the last one opens it. The house
// stands at the origin with walls at 6, 30 and 60, so without a name the one at 6 reacts, while
// the name "far" beats the shorter distance. The wall not chosen must stay shut at full thickness.
TEST(BubbleWallTest, TheWallThinsWithItsHouseNamedOrNearestAndOpensWhenItIsFull)
{
    struct Case {
        const char* wallName; // the house's BubbleWallName
        int opened;           // which wall opens: 0 the near one, 1 the named far one
    };
    const Case cases[] = {{"", 0}, {"far", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wallName);
        TestLevel test;
        g_vars.BringFriendScore = 100;
        test.PlaceAvatar({-10, -10});
        test.Start();
        BubbleWall* walls[2] = {AddWall(test, {6, 0}, "near"), AddWall(test, {30, 0}, "far")};
        AddWall(test, {60, 0}, "farther");
        FriendsHouse* house = AddHouse(test, {0, 0}, 4, c.wallName);
        BubbleWall& wall = *walls[c.opened];
        BubbleWall& other = *walls[1 - c.opened];
        const float expected[] = {0.75f, 0.5f, 0.25f};
        for (float thickness : expected) {
            Deliver(test, *house);
            // The thickness is shown by a whole frame number, so a quarter step can only be met to
            // the nearest frame; the tolerance covers that rounding.
            EXPECT_NEAR(Thickness(wall), thickness, 0.06f) << "to the frame";
            EXPECT_TRUE(wall.IsBlocking());
        }
        Deliver(test, *house);
        EXPECT_TRUE(house->IsFilled());
        EXPECT_FALSE(wall.IsBlocking());
        // An open wall has to leave the level's blocker list as well as change its own flag, and
        // its scene, held still until now, starts to play the burst.
        EXPECT_FALSE(IsInBlockerList(*test.level, &wall));
        EXPECT_TRUE(wall.GetScene()->IsPlaying());
        EXPECT_EQ(LastMarker(*wall.GetScene()), "Unlocked");
        EXPECT_TRUE(other.IsBlocking());
        EXPECT_FLOAT_EQ(Thickness(other), 1.0f);
    }
}

// The box's right edge at 4.75 grown by 1 is 5.75. A view starting exactly there still touches it
// and draws the wall, one starting at 5.8 does not. The view's height of 0 to 8 covers the wall
// throughout, so only the horizontal distance decides.
TEST(BubbleWallTest, AWallIsDrawnWhileItsBoxGrownByOneTouchesTheView)
{
    TestLevel test;
    test.PlaceAvatar({-10, -10});
    test.Start();
    // The box spans 3.25 .. 4.75 by 1.5 .. 2.5.
    BubbleWall* wall = AddWall(test, {4, 2});
    struct Case {
        float viewLeft;
        bool drawn;
    };
    const Case cases[] = {{4.0f, true}, {5.75f, true}, {5.8f, false}};
    for (const Case& c : cases) {
        RenderQueue queue;
        LightQueue lights;
        wall->QueueRender(queue, lights, Qel::Aabb2(c.viewLeft, 0, c.viewLeft + 10, 8));
        ASSERT_EQ(queue.GetEntries().size(), c.drawn ? 1u : 0u) << c.viewLeft;
        if (c.drawn) {
            EXPECT_EQ(queue.GetEntries()[0].graphic, wall->GetScene());
            EXPECT_EQ(queue.GetEntries()[0].pass, 4);
        }
    }
}

// Filling the house must work whatever becomes of its wall. A name that finds nothing and a name
// that finds an object of another type give different warnings, and in both cases the house still
// fills and shows its goal text.
TEST(BubbleWallTest, AMissingOrWrongWallIsOnlyAWarning)
{
    struct Case {
        const char* wallName;
        // None for a house that names no wall: a level without a wall near it is a level whose
        // house opens nothing.
        const char* warning;
    };
    const Case cases[] = {
        {"", nullptr},
        {"gone", "Warning: BubbleWall \"gone\" not found!\n"},
        {"mark", "Warning: Object \"mark\" is not a BubbleWall!\n"},
    };
    for (const Case& c : cases) {
        TestLevel test;
        test.PlaceAvatar({-10, -10});
        test.Start();
        test.Add<Landmark>({3, 3}, "mark");
        // Too far to be the nearest.
        AddWall(test, {600, 0});
        FriendsHouse* house = AddHouse(test, {0, 0}, 1, c.wallName);
        house->SetGoal("Filled");
        // The recorder starts after the level is set up, so it holds just what the delivery logs,
        // and the case without a warning is not upset by earlier messages.
        GameTest::LogRecorder logged;
        Deliver(test, *house);
        EXPECT_TRUE(house->IsFilled()) << "it fills all the same";
        EXPECT_EQ(test.screen.Last("ShowGoalMessage"), "ShowGoalMessage Filled");
        if (c.warning)
            EXPECT_NE(logged.Text().find(c.warning), std::string::npos) << logged.Text();
        else
            EXPECT_EQ(logged.Text().find("Warning"), std::string::npos) << logged.Text();
    }
}

// The first Unlock already takes the wall off the blocker list, so the second Unlock and the
// removal find nothing of it there. Neither may take the neighbour off instead, which would let
// the avatar through a wall that is still shut.
TEST(BubbleWallTest, UnlockingTwiceBurstsTwiceAndLeavesTheBlockersOnce)
{
    TestLevel test;
    test.PlaceAvatar({-10, -10});
    Level& level = test.Start();
    BubbleWall* wall = AddWall(test, {4, 2});
    BubbleWall* neighbour = AddWall(test, {8, 2});
    wall->Unlock();
    // The render queue plays it out.
    for (int i = 0; i < 100; ++i)
        wall->GetScene()->Update(20);
    EXPECT_EQ(LastMarker(*wall->GetScene()), "Inactive");
    wall->Unlock();
    EXPECT_EQ(LastMarker(*wall->GetScene()), "Unlocked") << "bursting again";
    EXPECT_FALSE(IsInBlockerList(level, wall));
    EXPECT_TRUE(IsInBlockerList(level, neighbour));
    // Leaving the level takes nothing else off the list.
    wall->Remove();
    test.Frame();
    // The one blocker left is the neighbour.
    EXPECT_EQ(level.GetBlockers().GetCount(), 1);
}

// The test saves a level, loads it and saves it again; equal texts show that nothing was lost on
// the way. The open wall must come back already burst and off the blocker list, and the half
// thinned one must still block.
TEST(BubbleWallTest, AWallSavedOpenLoadsOpen)
{
    TestLevel test;
    test.PlaceAvatar({-10, -10});
    Level& level = test.Start();
    AddWall(test, {4, 2}, "open")->Unlock();
    AddWall(test, {8, 2}, "shut")->ShowFilling(0.5f);
    test.Add<Landmark>({1, 1}, "mark");
    test.Run(5);
    auto save = [](Level& from) {
        Qel::MemoryStream stream(0, Qel::MemoryStream::AutoResize);
        WriteLevelCheckpoint(from, stream);
        // The bytes are copied into a string because the stream ends with the lambda. The length
        // is passed along, so the data needs no terminating zero.
        return std::string(reinterpret_cast<const char*>(stream.GetData()), size_t(stream.GetSize()));
    };
    const std::string text = save(level);
    Qel::MemoryStream in(text.data(), int32_t(text.size()), 0);
    std::string error;
    std::unique_ptr<Level> restored = ReadLevelCheckpoint(in, error);
    // A failed load gives a null level and puts the reason into the error text, so this check has
    // to come before the first use of the result.
    ASSERT_NE(restored, nullptr) << error;
    EXPECT_EQ(save(*restored), text);
    auto* open = dynamic_cast<BubbleWall*>(restored->FindObject("open"));
    auto* shut = dynamic_cast<BubbleWall*>(restored->FindObject("shut"));
    ASSERT_TRUE(open && shut);
    EXPECT_FALSE(open->IsBlocking());
    // The loaded wall stands at the end of its burst instead of playing it once more.
    EXPECT_EQ(LastMarker(*open->GetScene()), "Inactive");
    EXPECT_EQ(restored->GetBlockers().GetCount(), 1);
    EXPECT_GE(restored->GetBlockers().IndexOf(shut), 0);
    Qel::Aabb2 box;
    shut->GetBox(box);
    EXPECT_EQ(box.min, Vector2(8.0f - 0.75f, 1.5f));
    EXPECT_NE(dynamic_cast<Landmark*>(restored->FindObject("mark")), nullptr);
}

// The avatar swims right at a wall between it and the way on; the wall's house is filled on the
// way, and then it swims through.
TEST(BubbleWallTest, TheAvatarIsHeldByTheWallUntilItsHouseIsFull)
{
    TestLevel test;
    g_vars.PelamiraSpeed = 2.0f;
    g_vars.Inertia = 10.0f;
    // These two limits lie far above the swimming speed of 2, which keeps rushing and the loss of
    // friends out of the test.
    g_vars.PelamiraRushSpeedThreshold = 100.0f;
    g_vars.LosingFriendsSpeed = 100.0f;
    test.PlaceAvatar({1, 2});
    Level& level = test.Start();
    BubbleWall* wall = AddWall(test, {4, 2});
    // The house names no wall and so works on the one wall there is, about 8 units away. It needs
    // two friends, which leaves a half full step where the wall is thinner but must hold.
    FriendsHouse* house = AddHouse(test, {3, -6}, 2);
    Avatar& avatar = test.Avatar();
    test.Input(Qel::InputEvent(Qel::ButtonPressed, "KEYBOARD", 0, "RIGHT_ARROW"));
    test.Run(200);
    EXPECT_LT(avatar.GetPosition().x, 4.0f - 0.75f) << "held at the wall";
    EXPECT_GT(avatar.GetPosition().x, 2.5f) << "it swam up to it";
    Deliver(test, *house);
    test.Run(100);
    EXPECT_LT(avatar.GetPosition().x, 4.0f - 0.75f) << "half full is still shut";
    Deliver(test, *house);
    ASSERT_FALSE(wall->IsBlocking());
    test.Run(200);
    EXPECT_GT(avatar.GetPosition().x, 4.0f + 0.75f) << "through";
    (void)level;
}

} // namespace BubbleWallTests
