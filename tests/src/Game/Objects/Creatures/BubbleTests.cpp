// The bubble: which friends it catches and how many, their glide into the holding room, drifting
// and crowding, its mood, its conversion that frees them all, a held friend leaving the level, and
// its checkpoint.

#include "Support/TestLevel.h"

#include "src/Common/GameVariables.h"
#include "src/Game/Avatar.h"
#include "src/Game/LevelCheckpoint.h"
#include "src/Game/Objects/Creatures/Bubble.h"

#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/MemoryStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace BubbleTests {

using GameTest::TestCreature;
using GameTest::TestLevel;
using Qel::Vector2;

// Steps a level holding bubbles and test friends frame by frame and checks what each bubble does
// with the friends near it: catching, holding, crowding, freeing and dropping them. The fixture
// sets the friend limit, places the avatar and starts the level; a test then adds bubbles and
// friends and reads the bubble's held list after a set number of 10 ms frames. Checkpoint text
// written here serves two ends: it is searched for a bubble's entry, or loaded into a second level
// and compared.
std::string Save(Level& level)
{
    Qel::MemoryStream stream(0, Qel::MemoryStream::AutoResize);
    WriteLevelCheckpoint(level, stream);
    return std::string(reinterpret_cast<const char*>(stream.GetData()), size_t(stream.GetSize()));
}

// The avatar far off at the origin; bubbles float (never activated, so they keep still) at
// (10, 0), and free friends are placed round them.
class BubbleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The limit a bubble falls back on when its own key is 0 or negative. It lives in global
        // tuning, so it is set afresh for each test.
        g_vars.BubbleMaxFriends = 2;
        test.PlaceAvatar({0, 0});
        test.Start();
    }

    // The position, name and key are set before the bubble enters the level, so its first frame
    // already sees them. The object is handed over to the level and not deleted here.
    Bubble* AddBubble(int maxFriends, const Vector2& at = {10, 0}, const std::string& name = "bubble")
    {
        auto* bubble = new Bubble;
        bubble->SetPosition(at);
        bubble->SetName(name);
        bubble->SetMaxFriends(maxFriends);
        test.level->AddObject(bubble);
        return bubble;
    }
    // Marked as a friend before it enters the level, since a bubble may catch it in the very next
    // frame.
    TestCreature* AddFriend(const Vector2& at, const std::string& name = "friend")
    {
        auto* creature = new TestCreature;
        creature->isFriend = true;
        creature->SetPosition(at);
        creature->SetName(name);
        test.level->AddObject(creature);
        return creature;
    }

    TestLevel test;
};

TEST_F(BubbleTest, CatchesOnlyAFreeFriendWithinReach)
{
    enum Setup { Free, InTrain, Caught, GoingHome, OutOfReach, JustInside };
    const struct {
        const char* what;
        Setup setup;
        bool caught;
    } cases[] = {
        {"a free friend", Free, true},
        {"one in the train", InTrain, false},
        {"one already caught", Caught, false},
        {"one on its way home", GoingHome, false},
        // Radius x 1.1 + its own 0.15: 0.557.
        {"one just outside the reach", OutOfReach, false},
        {"one just inside", JustInside, true},
    };
    // Only the case on its way home needs the house, which stands far from the column of bubbles.
    auto* house = test.Add<GameTest::TestHouse>({-20, 0}, "house");
    float y = 0.0f;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own row 5 units further on, well beyond a reach of about 0.56, so
        // earlier bubbles cannot take this friend.
        y += 5.0f;
        Bubble* bubble = AddBubble(0, {10, y});
        // The two edge cases lie 0.003 outside and 0.007 inside the reach. The others sit at 0.3,
        // well within it, so only their state can decide.
        const float distance = c.setup == OutOfReach ? 0.56f : c.setup == JustInside ? 0.55f : 0.3f;
        TestCreature* creature = AddFriend({10 + distance, y});
        creature->SetInTrain(c.setup == InTrain);
        creature->SetCaught(c.setup == Caught);
        if (c.setup == GoingHome)
            creature->SendToHouse(house);
        test.Frame();
        EXPECT_EQ(bubble->GetHeld().size(), c.caught ? 1u : 0u);
        // In the skipped case the test set the flag itself, so it is true although this bubble
        // caught nothing.
        if (c.setup != Caught) {
            EXPECT_EQ(creature->IsCaught(), c.caught);
        }
        // Out of the others' way.
        creature->SetPosition({-40, y});
        // The flag keeps later bubbles from taking this friend as well.
        creature->SetCaught(true);
    }
}

TEST_F(BubbleTest, CatchesOneFriendAFrameUpToItsMost)
{
    const struct {
        const char* what;
        int key;
        size_t most;
    } cases[] = {
        {"0 means BubbleMaxFriends", 0, 2},
        {"1 holds one", 1, 1},
        {"3 holds three", 3, 3},
        {"a negative key counts as 0", -4, 2},
    };
    float y = 0.0f;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        y += 5.0f;
        // The raw key goes in here; the limit that results is read back after the frames.
        Bubble* bubble = AddBubble(c.key, {10, y});
        for (int i = 0; i < 4; ++i)
            AddFriend({10.1f + 0.05f * float(i), y});
        for (size_t frame = 1; frame <= 5; ++frame) {
            test.Frame();
            // With a limit of 2 the counts run 1, 2, 2, 2, 2. All four friends are in reach from
            // the start, at 0.1 to 0.25, so only the one-a-frame rule and the limit hold them
            // back.
            EXPECT_EQ(bubble->GetHeld().size(), std::min(frame, c.most)) << "frame " << frame;
        }
        EXPECT_EQ(bubble->GetMaxFriends(), int(c.most));
    }
}

TEST_F(BubbleTest, ACaughtFriendGlidesInOverHalfASecondAndStaysInTheRoom)
{
    Bubble* bubble = AddBubble(0);
    TestCreature* creature = AddFriend({10.5f, 0});
    creature->SetHeading(40.0f);
    test.Frame();
    ASSERT_EQ(bubble->GetHeld().size(), 1u);
    // A reference into the bubble's own list, so the loop below sees each new offset. It relies on
    // the list not changing, which holds as this is the only friend in the level.
    const Bubble::Held& held = bubble->GetHeld()[0];
    // The radius 0.37 times 0.8, less a margin of 0.1, gives 0.196.
    const float room = 0.37f * 0.8f - 0.1f;
    EXPECT_NEAR(bubble->GetHoldingRadius(), room, 1e-6f);
    EXPECT_NEAR(held.startOffset.x, 0.5f, 1e-5f);
    EXPECT_FLOAT_EQ(held.targetAngle, 40.0f);
    // It starts where it was caught and eases in: at 0.25 s a quarter of the way is left.
    EXPECT_NEAR(creature->GetPosition().x - 10.0f, 0.5f, 0.02f);
    // With the catching frame this makes 25 frames, half of the glide. The distance left shrinks
    // with the square of the time left: 0.196 + 0.304 x 0.25 = 0.272.
    test.Run(24);
    EXPECT_NEAR(creature->GetPosition().x - 10.0f, room + (0.5f - room) * 0.25f, 0.03f);
    test.Run(25);
    // Done: it sits at its offset, which stays within the room as it drifts.
    for (int frame = 0; frame < 300; ++frame) {
        test.Frame();
        ASSERT_LT((creature->GetPosition() - bubble->GetPosition() - held.offset).GetLength(), 1e-5f);
        ASSERT_LE(held.offset.GetLength(), room + 1e-5f);
    }
    EXPECT_NE(creature->GetHeading(), 40.0f) << "it turns to the drift's angles";
}

TEST_F(BubbleTest, FriendsCaughtOnTheSameSpotAreCrowdedApartWithoutNaN)
{
    // All three lie exactly on the bubble's centre, so the vector between any two has no length
    // and gives no direction to push them apart.
    Bubble* bubble = AddBubble(3);
    for (int i = 0; i < 3; ++i)
        AddFriend({10, 0}, "friend" + std::to_string(i));
    // Three frames catch them and 50 more end the last glide; the rest is drifting and crowding.
    test.Run(100);
    ASSERT_EQ(bubble->GetHeld().size(), 3u);
    for (const Bubble::Held& held : bubble->GetHeld()) {
        EXPECT_TRUE(std::isfinite(held.offset.x) && std::isfinite(held.offset.y));
        EXPECT_TRUE(std::isfinite(held.creature->GetPosition().x));
    }
    // A tiny holding room (Radius below 0.125) holds them at the centre, never outside.
    Bubble* small = AddBubble(1, {10, 10}, "small");
    // 0.1 x 0.8 - 0.1 would be -0.02, so the room is cut off at 0. The reach is still 0.26, enough
    // for the friend at 0.1.
    small->SetRadius(0.1f);
    EXPECT_EQ(small->GetHoldingRadius(), 0.0f);
    TestCreature* creature = AddFriend({10.1f, 10}, "tiny");
    test.Run(60);
    ASSERT_EQ(small->GetHeld().size(), 1u);
    // Exact equality is right here: once the glide is over, the offset in a room of size 0 is
    // zero.
    EXPECT_EQ(creature->GetPosition(), small->GetPosition());
}

TEST_F(BubbleTest, ItsOwnSceneShowsTheMood)
{
    Bubble* bubble = AddBubble(0);
    Qel::Graphic& scene = *bubble->GetScene();
    EXPECT_TRUE(bubble->SetLightState(true, false));
    EXPECT_EQ(scene.GetFrame(), 8) << "\"Fear\"";
    // Off screen its scene is stepped on as it is asked whether it stopped.
    test.Frame();
    EXPECT_TRUE(bubble->SetLightState(false, true));
    EXPECT_EQ(scene.GetFrame(), 9) << "\"StartAngry\"";
    EXPECT_FALSE(bubble->SetLightState(true, true)) << "not while the scene plays";
    EXPECT_EQ(scene.GetFrame(), 9);
    // The scene that just refused one pair of flags gives way to this pair, with no level frame in
    // between.
    EXPECT_TRUE(bubble->SetLightState(true, false));
    EXPECT_EQ(scene.GetFrame(), 8);
}

TEST_F(BubbleTest, ConvertedItFreesAllWithTwoSoundsAndBurstsAway)
{
    Bubble* bubble = AddBubble(3);
    TestCreature* friends[3];
    for (int i = 0; i < 3; ++i)
        friends[i] = AddFriend({10.1f, 0}, "friend" + std::to_string(i));
    // One catch a frame, so three friends need three frames.
    test.Run(3);
    ASSERT_EQ(bubble->GetHeld().size(), 3u);
    bubble->BecomeFriend(0, nullptr, -1.0f);
    // The list is emptied within the call itself, before another frame runs.
    EXPECT_TRUE(bubble->GetHeld().empty());
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(friends[i]->IsCaught());
        EXPECT_EQ(friends[i]->GetJoinSoundBlock() > 0.0f, i < 2) << "the first two say so";
    }
    EXPECT_TRUE(bubble->IsFriend());
    EXPECT_TRUE(bubble->IsCaught()) << "nothing catches a bursting bubble";
    EXPECT_FLOAT_EQ(bubble->GetRadius(), 0.37f);
    EXPECT_FLOAT_EQ(bubble->GetReferenceRadius(), 0.75f);
    EXPECT_FLOAT_EQ(bubble->GetVisualExtent(), 0.8f);
    EXPECT_EQ(bubble->GetJoinSoundBlock(), 0.0f) << "the bubble itself is silent";
    // The bubble is still in the level at this point; the checkpoint leaves it out.
    EXPECT_EQ(Save(*test.level).find("\"Bubble\" {"), std::string::npos) << "not saved as a friend";
    test.Frame();
    ASSERT_NE(test.level->FindObject("bubble"), nullptr) << "it waits for its burst";
    test.Run(100);
    EXPECT_EQ(test.level->FindObject("bubble"), nullptr);
    EXPECT_NE(test.level->FindObject("friend2"), nullptr);
}

TEST_F(BubbleTest, AHeldFriendThatLeavesTheLevelIsDropped)
{
    Bubble* bubble = AddBubble(2);
    TestCreature* first = AddFriend({10.1f, 0}, "first");
    AddFriend({10.1f, 0}, "second");
    test.Run(2);
    ASSERT_EQ(bubble->GetHeld().size(), 2u);
    // The bubble holds plain pointers to its friends, so it must let go of this one before the
    // object is gone.
    first->Remove();
    test.Run(5);
    ASSERT_EQ(bubble->GetHeld().size(), 1u);
    // The entry behind the dropped one moves up to the front.
    EXPECT_EQ(bubble->GetHeld()[0].creature->GetName(), "second");
    // There is room again.
    AddFriend({10.1f, 0}, "third");
    test.Frame();
    EXPECT_EQ(bubble->GetHeld().size(), 2u);
}

TEST_F(BubbleTest, ACheckpointRestoresHeldFriendsAtTheirOffsetsWithoutGliding)
{
    Bubble* bubble = AddBubble(2);
    AddFriend({10.4f, 0}, "first");
    AddFriend({9.6f, 0}, "second");
    // Both are caught, but their glides have barely begun: they started 0.4 from the centre and
    // are bound for a room of 0.196.
    test.Run(2);
    ASSERT_EQ(bubble->GetHeld().size(), 2u);
    // Saved while the two still glide in.
    const std::string text = Save(*test.level);
    Qel::MemoryStream in(text.data(), int32_t(text.size()), 0);
    std::string error;
    std::unique_ptr<Level> restored = ReadLevelCheckpoint(in, error);
    ASSERT_NE(restored, nullptr) << error;
    auto* back = dynamic_cast<Bubble*>(restored->FindObject("bubble"));
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->GetHeld().size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const Bubble::Held& held = back->GetHeld()[i];
        EXPECT_EQ(held.creature->GetName(), bubble->GetHeld()[i].creature->GetName());
        EXPECT_NEAR((held.offset - bubble->GetHeld()[i].offset).GetLength(), 0.0f, 1e-5f);
        // No glide is left after loading, so the target offset counts at once.
        EXPECT_EQ(held.glideTimer, 0.0f);
        EXPECT_EQ(held.startOffset, Vector2(0, 0));
    }
    // Compared before the update below, which moves the friends from their saved places to their
    // offsets.
    EXPECT_EQ(Save(*restored), text);
    restored->Update(10);
    for (const Bubble::Held& held : back->GetHeld())
        EXPECT_EQ(held.creature->GetPosition(), back->GetPosition() + held.offset) << held.creature->GetName();
}

TEST(BubbleFileTest, ABubbleWithANegativeMaxFriendsKeySavesAndLoads)
{
    TestLevel test;
    // Differs from the fixture's 2, so the result shows that the tuning is read and not the key of
    // -1.
    g_vars.BubbleMaxFriends = 3;
    test.PlaceAvatar({0, 0});
    // The object's text has to be in place before the level starts, as the bubble comes from the
    // file and not from code.
    test.FileObject("Bubble", "\t\tPosition [ 10.00000 0.00000 ]\n\t\tName \"bubble\"\n\t\tMaxFriends -1\n");
    test.Start();
    auto* bubble = dynamic_cast<Bubble*>(test.level->FindObject("bubble"));
    ASSERT_NE(bubble, nullptr);
    EXPECT_EQ(bubble->GetMaxFriends(), 3);
    const std::string text = Save(*test.level);
    Qel::MemoryStream in(text.data(), int32_t(text.size()), 0);
    std::string error;
    std::unique_ptr<Level> restored = ReadLevelCheckpoint(in, error);
    ASSERT_NE(restored, nullptr) << error;
    EXPECT_EQ(dynamic_cast<Bubble*>(restored->FindObject("bubble"))->GetMaxFriends(), 3);
}

} // namespace BubbleTests
