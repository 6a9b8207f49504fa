// The dragon fish: its cruise along chains of path vertices, the catch into its lit slot, the
// friends' flight and leash, its growth and limits, release from the end of the row, conversion
// and its checkpoint.

#include "Support/LogRecorder.h"
#include "Support/TestLevel.h"

#include "src/Common/GameVariables.h"
#include "src/Game/Avatar.h"
#include "src/Game/LevelCheckpoint.h"
#include "src/Game/Objects/Creatures/DragonFish.h"
#include "src/Game/Objects/Creatures/Stem.h"
#include "src/Game/Objects/Props/PathVertex.h"

#include "QelEngine/Common/MemoryStream.h"
#include "QelEngine/Common/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace DragonFishTests {

using GameTest::LogRecorder;
using GameTest::TestLevel;
using Qel::Vector2;

// Builds levels from level-file text with a dragon fish and, where needed, path vertices that name
// their successor, then steps them and checks the fish's path, slots and radius. Start places the
// objects and finds the fish, Chain hangs friends on the avatar, and CatchFriends joins both and
// runs until enough friends hang on the fish. Variables in g_vars are set before Start. Tests that
// need several levels make a local one for each case and leave the fixture's unstarted. Save and
// Load pass a level through checkpoint text.
struct Vertex {
    const char* name;
    // The name of the vertex to swim to next. Empty ends the chain, and a name that no vertex has
    // ends it too but leaves a line in the log.
    const char* next;
    Vector2 position;
};

class DragonFishTest : public ::testing::Test {
protected:
    // Values for each test to start from. Tests that need a wider reach or a shorter delay
    // overwrite them before they call Start.
    void SetUp() override
    {
        g_vars.CreatureActivateDistance = 50.0f;
        g_vars.DragonFishCatchRadius = 0.8f;
        g_vars.DragonFishDelayBetweenCatches = 1.5f;
        g_vars.SeahorseHitDamagePercent = {10.0f};
    }

    // Writes a position as a level-file field with five decimals, indented to stand inside an
    // object's block.
    static std::string At(const Vector2& p)
    {
        return Qel::Sprintf("\t\tPosition [ %.5f %.5f ]\n", double(p.x), double(p.y));
    }

    // The vertices and a dragon fish (named "fish") in the level file; the avatar far away.
    Level& Start(const std::vector<Vertex>& vertices, const std::string& fishFields, const Vector2& avatar = {0, -20})
    {
        // The objects go into the level file before test.Start, so they come into the level by
        // being loaded, as the fish's path lookup by name needs.
        for (const Vertex& vertex : vertices)
            test.FileObject("PathVertex", At(vertex.position) + "\t\tName \"" + vertex.name +
                                              "\"\n\t\tNextVertexName \"" + vertex.next + "\"\n");
        test.FileObject("DragonFish", At({0, 0}) + "\t\tName \"fish\"\n" + fishFields);
        test.PlaceAvatar(avatar);
        Level& level = test.Start();
        fish = dynamic_cast<DragonFish*>(level.FindObject("fish"));
        // EXPECT rather than ASSERT, since ASSERT returns without a value and this method must
        // return a level.
        EXPECT_NE(fish, nullptr);
        return level;
    }

    // A chain of friends trailing the avatar; the first one is the chain's far end. Each one's
    // scene has eyes that show the trance.
    std::vector<Stem*> Chain(int count)
    {
        std::vector<Stem*> friends;
        for (int i = 0; i < count; ++i) {
            // The friends stand in a line to the avatar's left, 0.3 apart: the first at -0.3, the
            // third at -0.9.
            auto* stem = test.Add<Stem>(test.Avatar().GetPosition() + Vector2(-0.3f * float(i + 1), 0),
                                        "friend" + std::to_string(i));
            // Eyes looks this child up by name and reads its frame. The markers put Normal at
            // frame 0 and Hypnosis at frame 10.
            auto* eyes = new Qel::Scene;
            eyes->SetName("_Eyes");
            eyes->GetMarkers().Add(QelTest::MakeMarker("Normal", 0));
            eyes->GetMarkers().Add(QelTest::MakeMarker("Hypnosis", 10));
            stem->GetScene()->GetChildren().Add(eyes);
            test.Avatar().AttachFriend(stem);
            friends.push_back(stem);
        }
        return friends;
    }

    // Tells the eyes' clip from the frame they show: 10 or later is the trance. Use it only on
    // creatures from Chain, because the _Eyes child has to be there.
    static std::string Eyes(Creature& creature)
    {
        const Qel::Actor* eyes = creature.GetScene()->FindChild("_Eyes", false);
        return eyes->GetFrame() >= 10 ? "Hypnosis" : "Normal";
    }

    // Tests the condition before each frame and once after the last, so the level stops on the
    // very frame that fulfils it. Checks of full timers rely on that.
    bool RunUntil(const std::function<bool()>& done, int limit = 1000)
    {
        for (int i = 0; i < limit; ++i) {
            if (done())
                return true;
            test.Frame();
        }
        return done();
    }

    // Counts the slots that hold a friend, whether it still flies in or already hangs. Caught less
    // Attached is the number on the way.
    int Caught() const
    {
        int count = 0;
        for (const DragonFish::Slot& slot : fish->GetSlots())
            count += slot.creature != nullptr;
        return count;
    }
    // Counts only the friends that have arrived. A slot's friend is set at the catch and its
    // attached flag later, on arrival.
    int Attached() const
    {
        int count = 0;
        for (const DragonFish::Slot& slot : fish->GetSlots())
            count += slot.attached;
        return count;
    }

    // A fish without a path beside an avatar leading count friends, with a catch radius that
    // takes any far end; runs until n friends hang on the fish.
    std::vector<Stem*> CatchFriends(int count, int n, const std::string& fishFields = {})
    {
        // Set before Start. The short delay lets the next friend be caught soon after the last, so
        // when n friends hang, one more may already be on its way.
        g_vars.DragonFishCatchRadius = 50.0f;
        g_vars.DragonFishDelayBetweenCatches = 0.2f;
        Start({}, fishFields, {-2, 0});
        std::vector<Stem*> friends = Chain(count);
        EXPECT_TRUE(RunUntil([&] { return Attached() == n; }, 2000));
        return friends;
    }

    static std::string Save(Level& level)
    {
        Qel::MemoryStream stream(0, Qel::MemoryStream::AutoResize);
        WriteLevelCheckpoint(level, stream);
        return std::string(reinterpret_cast<const char*>(stream.GetData()), size_t(stream.GetSize()));
    }

    static std::unique_ptr<Level> Load(const std::string& text, std::string& error)
    {
        Qel::MemoryStream in(text.data(), int32_t(text.size()), 0);
        return ReadLevelCheckpoint(in, error);
    }

    TestLevel test;
    // Null until Start has found the fish. The local levels of some tests do not set it.
    DragonFish* fish = nullptr;
};

TEST_F(DragonFishTest, CruisesItsChainOfVertices)
{
    struct Case {
        const char* what;
        std::vector<Vertex> vertices;
        // The vertex that the fish's own PathVertex field names, which need not exist.
        const char* first;
        // Where it is after 60 s, and whether it still cruises.
        Vector2 end;
        bool cruising;
        // Text the log must contain. When empty, the log must not mention a path vertex at all.
        const char* traced;
    };
    const Case cases[] = {
        {"a square loop", {{"A", "B", {0, 0}}, {"B", "C", {3, 0}}, {"C", "D", {3, 3}}, {"D", "A", {0, 3}}}, "A", {}, true, ""},
        {"an open chain", {{"A", "B", {0, 0}}, {"B", "C", {5, 0}}, {"C", "", {5, 5}}}, "A", {5, 5}, false, ""},
        {"a chain broken at B", {{"A", "B", {0, 0}}, {"B", "Nowhere", {5, 0}}}, "A", {5, 0}, false,
         "Path vertex Nowhere not found"},
        {"a first vertex that is missing", {{"A", "", {4, 4}}}, "Missing", {0, 0}, false, "Path vertex Missing not found"},
        {"no path at all", {{"A", "", {4, 4}}}, "", {0, 0}, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestLevel local;
        g_vars.CreatureActivateDistance = 50.0f;
        // Made before the level starts, because a missing first vertex is reported before any
        // frame has run.
        LogRecorder log;
        for (const Vertex& vertex : c.vertices)
            local.FileObject("PathVertex", At(vertex.position) + "\t\tName \"" + vertex.name +
                                               "\"\n\t\tNextVertexName \"" + vertex.next + "\"\n");
        local.FileObject("DragonFish", At({0, 0}) + "\t\tName \"fish\"\n\t\tPathVertex \"" + c.first + "\"\n");
        local.PlaceAvatar({0, -20});
        Level& level = local.Start();
        auto* cruiser = dynamic_cast<DragonFish*>(level.FindObject("fish"));
        ASSERT_NE(cruiser, nullptr);
        EXPECT_EQ(cruiser->GetDragonFishState(), DragonFish::Enemy);
        EXPECT_TRUE(cruiser->IsActivated()) << "it runs from the start, however far the avatar";
        if (*c.traced) {
            EXPECT_NE(log.Text().find(c.traced), std::string::npos) << log.Text();
        } else {
            EXPECT_EQ(log.Text().find("Path vertex"), std::string::npos) << log.Text();
        }
        // Skips the cases whose first vertex is empty or missing: there the fish stays at its own
        // position and not at the vertex at 4, 4.
        if (*c.first && c.vertices.front().name == std::string(c.first)) {
            EXPECT_EQ(cruiser->GetPosition().x, c.vertices.front().position.x) << "it starts on its first vertex";
        }

        // The loop: every vertex is passed again and again.
        int laps = 0;
        const PathVertex* last = cruiser->GetCurrentVertex();
        // 6000 frames of 0.01 s make the 60 s of the cases.
        for (int i = 0; i < 6000; ++i) {
            local.Frame();
            if (cruiser->GetCurrentVertex() != last) {
                last = cruiser->GetCurrentVertex();
                // Counts a lap when the current vertex changes to A. The null check is for a chain
                // that ends and leaves no current vertex.
                laps += last && last->GetName() == "A";
            }
        }
        if (c.cruising) {
            EXPECT_GE(laps, 2) << "round and round";
            EXPECT_NE(cruiser->GetNextVertex(), nullptr);
        } else {
            // A chain that ends leaves no next vertex, and the fish rests where its last reachable
            // vertex was.
            EXPECT_EQ(cruiser->GetNextVertex(), nullptr);
            EXPECT_LT((cruiser->GetPosition() - c.end).GetLength(), 0.05f)
                << cruiser->GetPosition().x << " " << cruiser->GetPosition().y;
        }
    }
}

TEST_F(DragonFishTest, HypnotisesTheFarEndIntoItsLitSlotAndHangsItOnALeash)
{
    // No path, so the fish stays at the origin. It faces the avatar on its left, which is why the
    // heading is 180 and the row of slots lies to its right.
    Start({}, {}, {-2, 0});
    const std::vector<Stem*> friends = Chain(3);
    ASSERT_EQ(fish->GetSlots().size(), 1u) << "one lit slot at spawn";
    EXPECT_FLOAT_EQ(fish->GetHeading(), 180.0f);
    const Vector2 point = fish->GetSlotPoint(0);
    EXPECT_GT(point.x, fish->GetPosition().x) << "the row trails behind the head";

    // Out of reach: nothing; the far end brought just within it: caught.
    test.Run(50);
    EXPECT_EQ(Caught(), 0);
    Avatar& avatar = test.Avatar();
    // Used to learn which friend is the far end. The train counts 2 of its 3 friends after the
    // catch, so only one friend has left it in all.
    Creature* farEnd = avatar.GetTrain().ReleaseFriend(false, true);
    ASSERT_EQ(farEnd, friends.front());
    ASSERT_TRUE(RunUntil(
        [&] {
            // Looked at first, so the distance is tested only while nothing is caught. On the
            // frame of the catch the friend may already be within reach.
            const bool caught = Caught() > 0;
            if (!caught) {
                // The avatar swims slowly towards the fish: its chain follows.
                avatar.SetPosition(avatar.GetPosition() + Vector2(0.005f, 0));
                // A friend still free must be about 0.8 or more from the slot, or the catch came
                // too late. The 0.02 allows for movement within a frame.
                EXPECT_GE((farEnd->GetPosition() - fish->GetSlotPoint(0)).GetLength(), 0.8f - 0.02f);
            }
            return caught;
        },
        2000));
    EXPECT_EQ(fish->GetSlots()[0].creature, farEnd);
    EXPECT_TRUE(farEnd->IsCaught());
    EXPECT_FALSE(farEnd->IsInTrain());
    EXPECT_EQ(Eyes(*farEnd), "Hypnosis");
    EXPECT_EQ(avatar.GetTrain().GetFriendCount(), 2);
    // Still the whole delay, because RunUntil stopped on the frame of the catch.
    EXPECT_FLOAT_EQ(fish->GetCatchCooldown(), 1.5f);
    EXPECT_EQ(fish->GetCaughtFriend(0, 0), nullptr) << "not free to take while it flies";

    // It flies in, turns, speeds up and hangs from the point: the fish grows by 0.025 and
    // opens its next slot.
    const float radius = fish->GetRadius();
    ASSERT_TRUE(RunUntil([&] { return fish->GetSlots()[0].attached; }, 1000));
    EXPECT_FLOAT_EQ(fish->GetRadius(), radius + DragonFish::GrowthPerFriend);
    // The filled slot and a new free one behind it.
    EXPECT_EQ(fish->GetSlots().size(), 2u);
    EXPECT_EQ(fish->GetCaughtFriend(0, 0), farEnd);

    // The leash: pulled away, it is back within 0.25 of its point.
    farEnd->SetPosition(farEnd->GetPosition() + Vector2(0, 3));
    test.Frame();
    EXPECT_NEAR((farEnd->GetPosition() - fish->GetSlotPoint(0)).GetLength(), DragonFish::Leash, 1e-3f);
    test.Run(100);
    // Inside the leash it may move freely, so only the upper limit is checked from here on.
    EXPECT_LE((farEnd->GetPosition() - fish->GetSlotPoint(0)).GetLength(), DragonFish::Leash + 1e-3f);
}

TEST_F(DragonFishTest, CatchesOncePerDelayAndGrowsWithEachFriendUpToMaxFriends)
{
    g_vars.DragonFishCatchRadius = 50.0f;
    Start({}, "\t\tMaxFriends 2\n", {-2, 0});
    Chain(4);
    std::vector<int> catchFrames;
    int caught = 0;
    for (int frame = 0; frame < 1500; ++frame) {
        test.Frame();
        // The count rises only at a catch, so each entry is the frame on which a new friend was
        // taken.
        if (Caught() > caught) {
            caught = Caught();
            catchFrames.push_back(frame);
        }
    }
    // In 15 s the delay of 1.5 s would leave time for all four friends, so it is MaxFriends that
    // stops the fish at two.
    ASSERT_EQ(catchFrames.size(), 2u) << "no slot beyond the second";
    // 1.5 s are 150 frames. One is allowed for rounding in the countdown.
    EXPECT_GE(catchFrames[1] - catchFrames[0], 149) << "1.5 s apart at least";
    EXPECT_EQ(fish->GetSlots().size(), 2u);
    EXPECT_EQ(Attached(), 2);
    // 0.6 and two friends at 0.025 each give 0.65.
    EXPECT_NEAR(fish->GetRadius(), 0.6f + 2 * DragonFish::GrowthPerFriend, 1e-5f);
    EXPECT_EQ(test.Avatar().GetTrain().GetFriendCount(), 2);
}

TEST_F(DragonFishTest, AnAvatarHiddenFromEnemiesKeepsItsFriends)
{
    g_vars.DragonFishCatchRadius = 50.0f;
    Start({}, {}, {-2, 0});
    Chain(2);
    // Hides the avatar for 1 s, or 100 frames. The first check falls at frame 90, still hidden,
    // and the second at frame 110.
    test.Avatar().SetTemporaryInvincibility(1.0f);
    ASSERT_TRUE(test.Avatar().IsHiddenFromEnemies());
    test.Run(90);
    EXPECT_EQ(Caught(), 0);
    test.Run(20);
    // Exactly one, since the delay of 1.5 s is longer than the few frames since the avatar was
    // seen again.
    EXPECT_EQ(Caught(), 1) << "seen again, it loses one";
}

TEST_F(DragonFishTest, MaxFriendsBeyondTheScenesAttachmentPointsIsClampedWithAWarning)
{
    struct Case {
        int maxFriends;
        int used;
        bool warned;
    };
    // The scene has 10 points. 50 is cut to 10 with a warning, while 10 itself is allowed and
    // stays silent. With 0 the fish holds nothing and opens no slot, not even the first.
    for (const Case c : {Case{50, 10, true}, Case{10, 10, false}, Case{3, 3, false}, Case{0, 0, false}}) {
        SCOPED_TRACE(c.maxFriends);
        TestLevel local;
        LogRecorder log;
        local.FileObject("DragonFish", Qel::Sprintf("\t\tName \"fish\"\n\t\tMaxFriends %d\n", c.maxFriends));
        Level& level = local.Start();
        auto* oversized = dynamic_cast<DragonFish*>(level.FindObject("fish"));
        ASSERT_NE(oversized, nullptr);
        EXPECT_EQ(oversized->CountAttachmentPoints(), 10);
        EXPECT_EQ(oversized->GetMaxFriends(), c.used);
        EXPECT_EQ(oversized->GetSlots().size(), c.used > 0 ? 1u : 0u);
        EXPECT_EQ(log.Text().find("attachment points") != std::string::npos, c.warned) << log.Text();
        local.Run(10);
    }
}

TEST_F(DragonFishTest, OnlyTheEndOfTheRowIsReleased)
{
    // Two friends hang and the third slot is open but empty, as the assertions below require.
    const std::vector<Stem*> friends = CatchFriends(3, 2);
    ASSERT_EQ(fish->GetSlots().size(), 3u);
    Creature* first = fish->GetSlots()[0].creature;
    Creature* second = fish->GetSlots()[1].creature;
    ASSERT_TRUE(first && second);

    // The last slot is free: the friend before it is the end of the row.
    EXPECT_EQ(fish->GetCaughtFriend(0, 0), second);
    // Refused because the second friend hangs behind it. The row can only be taken apart from its
    // end, and a refusal leaves the friend caught.
    EXPECT_FALSE(fish->ReleaseCaughtFriend(first));
    EXPECT_FALSE(fish->ReleaseCaughtFriend(nullptr));
    EXPECT_TRUE(first->IsCaught());
    ASSERT_TRUE(fish->ReleaseCaughtFriend(second));
    EXPECT_FALSE(second->IsCaught());
    EXPECT_EQ(Eyes(*second), "Normal");
    // Before: first, second, free. The second's slot becomes the free end and the old free slot
    // goes, so there is still just one free slot.
    ASSERT_EQ(fish->GetSlots().size(), 2u) << "the free slot is closed";
    EXPECT_EQ(fish->GetSlots()[1].creature, nullptr);

    // Now the end is a free slot after the first friend: only the first can go.
    EXPECT_EQ(fish->GetCaughtFriend(0, 0), first);
    ASSERT_TRUE(fish->ReleaseCaughtFriend(first));
    // Back to one empty slot, as at spawn.
    EXPECT_EQ(fish->GetSlots().size(), 1u);
    EXPECT_EQ(fish->GetCaughtFriend(0, 0), nullptr);
    // It is no longer held, so a second release is refused.
    EXPECT_FALSE(fish->ReleaseCaughtFriend(first));
}

TEST_F(DragonFishTest, ConversionFreesEveryFriend)
{
    const std::vector<Stem*> friends = CatchFriends(3, 2);
    test.Run(3); // the third is caught and on its way
    // The friends are noted down first, since conversion empties the slots that lead to them.
    std::vector<Creature*> held;
    for (const DragonFish::Slot& slot : fish->GetSlots())
        if (slot.creature)
            held.push_back(slot.creature);
    ASSERT_EQ(held.size(), 3u);
    int hits = 0;
    // Hits are repeated until the fish turns friend. The cap keeps the loop finite, and the check
    // after it fails if 200 were not enough.
    while (!fish->IsFriend() && hits < 200) {
        ASSERT_TRUE(fish->OnTailHit());
        ++hits;
    }
    EXPECT_TRUE(fish->IsFriend());
    EXPECT_EQ(fish->GetDragonFishState(), DragonFish::FriendState);
    EXPECT_TRUE(fish->GetSlots().empty());
    EXPECT_EQ(fish->GetCurrentVertex(), nullptr);
    for (Creature* creature : held) {
        // This covers the friend still in flight as well as the two that hung.
        EXPECT_FALSE(creature->IsCaught());
        EXPECT_EQ(Eyes(*creature), "Normal");
    }
    EXPECT_TRUE(fish->OnTailHit()) << "a friend takes hits without effect";
    test.Run(100);
}

TEST_F(DragonFishTest, TheThirtyFourthBulletConvertsAFishWithoutFriendsAndEachFriendAddsAboutFour)
{
    struct Case {
        int friends;
        int hits;
    };
    // One friend adds 0.025 to the radius, and wearing that down again takes four more hits: 34,
    // then 38, then 42.
    for (const Case c : {Case{0, 34}, Case{1, 38}, Case{2, 42}}) {
        SCOPED_TRACE(c.friends);
        TestLevel local;
        g_vars.CreatureActivateDistance = 50.0f;
        local.FileObject("DragonFish", "\t\tName \"fish\"\n");
        Level& level = local.Start();
        auto* target = dynamic_cast<DragonFish*>(level.FindObject("fish"));
        ASSERT_NE(target, nullptr);
        // The radius is set directly, with no friend caught. The number of hits thus depends on
        // size and not on what the slots hold.
        target->SetRadius(target->GetRadius() + float(c.friends) * DragonFish::GrowthPerFriend);
        int hits = 0;
        while (!target->IsFriend() && hits < 100) {
            target->OnTailHit();
            ++hits;
        }
        EXPECT_EQ(hits, c.hits);
    }
}

TEST_F(DragonFishTest, ASeahorseShotShrinksItNoFurtherThanTheConversionRadius)
{
    Start({}, {});
    ASSERT_TRUE(fish->CanShrink());
    fish->Shrink(0);
    // The 10 percent from SetUp: 0.6 becomes 0.54.
    EXPECT_FLOAT_EQ(fish->GetRadius(), 0.6f * 0.9f);
    for (int i = 0; i < 20; ++i)
        fish->Shrink(3);
    // Repeated shots end exactly at 0.4 and go no lower. There CanShrink turns false, and
    // conversion is left to tail hits.
    EXPECT_FLOAT_EQ(fish->GetRadius(), 0.4f);
    EXPECT_FALSE(fish->CanShrink());
    EXPECT_FALSE(fish->IsFriend()) << "a shot never converts";
}

TEST_F(DragonFishTest, ACaughtFriendDeletedLeavesItsSlotFree)
{
    const std::vector<Stem*> friends = CatchFriends(3, 1);
    test.Run(2);
    // One friend hangs in slot 0 and one is flying to slot 1, so both ways of losing a friend are
    // tested at once.
    ASSERT_EQ(Caught(), 2);
    fish->GetSlots()[1].creature->Remove(); // still flying
    fish->GetSlots()[0].creature->Remove(); // attached
    test.Run(5);
    // A deleted friend must leave neither its pointer nor the attached flag behind, or the slot
    // would stay taken.
    for (const DragonFish::Slot& slot : fish->GetSlots()) {
        EXPECT_EQ(slot.creature, nullptr);
        EXPECT_FALSE(slot.attached);
    }
    EXPECT_EQ(fish->GetCaughtFriend(0, 0), nullptr);
    test.Run(300);
    EXPECT_EQ(Caught(), 1) << "the last friend of the train is caught into the free end";
}

TEST_F(DragonFishTest, CheckpointKeepsPathAndSlotsAndRefusesWhatItCannotHold)
{
    g_vars.DragonFishCatchRadius = 50.0f;
    g_vars.DragonFishDelayBetweenCatches = 0.3f;
    Start({{"A", "B", {0, 0}}, {"B", "C", {6, 0}}, {"C", "A", {3, 5}}}, "\t\tPathVertex \"A\"\n", {-2, 0});
    Chain(3);
    // Stops with one friend hanging and one in flight, so the checkpoint holds both kinds of
    // filled slot.
    ASSERT_TRUE(RunUntil([&] { return Attached() == 1 && Caught() == 2; }, 2000));
    const std::string text = Save(*test.level);
    std::string error;
    std::unique_ptr<Level> restored = Load(text, error);
    ASSERT_NE(restored, nullptr) << error;
    EXPECT_EQ(Save(*restored), text);
    auto* back = dynamic_cast<DragonFish*>(restored->FindObject("fish"));
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->GetSlots().size(), fish->GetSlots().size());
    for (size_t i = 0; i < back->GetSlots().size(); ++i) {
        const DragonFish::Slot& a = fish->GetSlots()[i];
        const DragonFish::Slot& b = back->GetSlots()[i];
        // Compared by name because the restored level has objects of its own. An empty name stands
        // for a free slot on either side.
        EXPECT_EQ(b.creature ? b.creature->GetName() : "", a.creature ? a.creature->GetName() : "");
        EXPECT_EQ(b.attached, a.attached);
        EXPECT_NE(b.glow, nullptr);
    }
    ASSERT_NE(back->GetCurrentVertex(), nullptr);
    EXPECT_EQ(back->GetCurrentVertex()->GetName(), fish->GetCurrentVertex()->GetName());
    // Both run on alike.
    for (int i = 0; i < 300; ++i) {
        // Both levels are stepped equally, 10 ms a frame for 3 s. A difference in timer, path or
        // slots that the saved text did not show would drive them apart.
        test.Frame();
        restored->Update(10);
    }
    EXPECT_LT((back->GetPosition() - fish->GetPosition()).GetLength(), 1e-3f);
    // Only the length is compared, because the positions themselves may differ by up to 0.001.
    EXPECT_EQ(Save(*restored).size(), Save(*test.level).size());

    // Converted, it saves with no slots and comes back a friend.
    back->BecomeFriend(0, nullptr, -1.0f);
    const std::string converted = Save(*restored);
    std::unique_ptr<Level> again = Load(converted, error);
    ASSERT_NE(again, nullptr) << error;
    EXPECT_EQ(Save(*again), converted);

    // The fish's state and max friends stand right after its heading flag: "fld 0", "fld 10".
    const std::string fields = "\tfld 0\n\tfld 10\n";
    // Finds both lines together, since either alone is more likely to occur elsewhere in the text.
    const size_t at = text.find(fields);
    ASSERT_NE(at, std::string::npos) << text;
    struct Bad {
        const char* replacement;
        const char* message;
    };
    // The first three values are wrong in themselves: an unknown state, one friend more than the
    // 10 attachment points, and a negative number. The last, 1, would be allowed alone but
    // contradicts the two slots saved with the fish.
    for (const Bad bad : {Bad{"\tfld 2\n\tfld 10\n", "a dragon fish in state 2"},
                          Bad{"\tfld 0\n\tfld 11\n", "a dragon fish holding at most 11 friends"},
                          Bad{"\tfld 0\n\tfld -1\n", "a dragon fish holding at most -1 friends"},
                          Bad{"\tfld 0\n\tfld 1\n", "a dragon fish with 2 slots"}}) {
        // A fresh copy each time, so the faults do not add up and the position found in text stays
        // right.
        std::string broken = text;
        broken.replace(at, fields.size(), bad.replacement);
        EXPECT_EQ(Load(broken, error), nullptr) << bad.replacement;
        EXPECT_NE(error.find(bad.message), std::string::npos) << error;
    }
}

} // namespace DragonFishTests
