// The thief: the bite that breaks the train, the Scouts' alarm, carrying the friend off and
// dropping it, its harmless touch, conversion and its checkpoint.

#include "Support/TestHelperKind.h"
#include "Support/TestLevel.h"

#include "src/Common/GameVariables.h"
#include "src/Game/Avatar.h"
#include "src/Game/HelperHooks.h"
#include "src/Game/LevelCheckpoint.h"
#include "src/Game/Objects/Creatures/Stem.h"
#include "src/Game/Objects/Creatures/Thief.h"

#include "QelEngine/Common/MemoryStream.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ThiefTests {

using GameTest::TestLevel;
using Qel::Vector2;

// The bite test gives this kind to its ListeningScout before adding it to the avatar's helpers.
constexpr int kScoutKind = 3;

// A Scout that writes down every alarm it is given.
class ListeningScout : public SerializableClass<ListeningScout, GameTest::TestHelper>, public ScoutAlarmHooks {
public:
    static constexpr std::string_view ClassName = "ThiefTests::ListeningScout";

    std::vector<std::pair<Creature*, Creature*>> alarms;
    // Saves nothing: the recorded alarms are pointers into the running level, so a Scout read from
    // a checkpoint starts with an empty list.
    void Fields(StateIo&) {}
    // Keeps the pair in the order thief, then stolen friend. The pointers are only compared later,
    // so they must be looked at while both objects are still in the level.
    bool RaiseAlarm(Creature* thief, Creature* stolen) override
    {
        alarms.emplace_back(thief, stolen);
        return true;
    }
};
QEL_REGISTER_CLASS(ListeningScout);

// Each test gets a new level with the avatar at the origin and the tuning set before the level
// starts. The usual path is to attach friends, add a thief at (-4, 1), run frames until it is
// Carrying, then check how it lets go. A test that loops over cases reuses the same level, so it
// has to remove its objects at the end of each pass.
class ThiefTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_vars.CreatureActivateDistance = 50.0f;
        g_vars.ThiefWaitingRadius = 3.0f;
        g_vars.ThiefAttackAcceleration = 4.0f;
        g_vars.ThiefAttackMaxSpeed = 5.0f;
        g_vars.ThiefNormalMaxSpeed = 3.0f;
        g_vars.ThiefFastRunAwayRadius = 2.0f;
        g_vars.ThiefFastRunAwayMaxSpeed = 5.5f;
        g_vars.ThiefDropFriendRadius = 10.0f;
        g_vars.ThiefDropFriendTime = 6.0f;
        test.PlaceAvatar({0, 0});
        test.Start();
    }

    Avatar& avatar() { return test.Avatar(); }

    // Places the friends to the left of the avatar, 0.3 apart, and attaches them in that order: a
    // count of 3 gives x = -0.3, -0.6 and -0.9. The names friend0, friend1 and so on let a
    // restored level be searched for them.
    std::vector<Stem*> Friends(int count)
    {
        std::vector<Stem*> friends;
        for (int i = 0; i < count; ++i) {
            auto* stem = test.Add<Stem>(Vector2(-0.3f * float(i + 1), 0), "friend" + std::to_string(i));
            avatar().AttachFriend(stem);
            friends.push_back(stem);
        }
        return friends;
    }

    // Asks before each frame, so a condition that already holds costs no frame, and once more
    // after the last one. The default limit of 1000 frames is 10 s of level time at 10 ms a frame.
    bool RunUntil(const std::function<bool()>& done, int limit = 1000)
    {
        for (int i = 0; i < limit; ++i) {
            if (done())
                return true;
            test.Frame();
        }
        return done();
    }

    static std::string Save(Level& level)
    {
        // The stream grows as the checkpoint is written. The text is copied out by its size, as
        // the buffer is not taken to end in a zero, and it outlives the stream.
        Qel::MemoryStream stream(0, Qel::MemoryStream::AutoResize);
        WriteLevelCheckpoint(level, stream);
        return std::string(reinterpret_cast<const char*>(stream.GetData()), size_t(stream.GetSize()));
    }

    // Returns null with the reason in error when the checkpoint is refused; otherwise the caller
    // owns the new level, which is separate from the fixture's.
    static std::unique_ptr<Level> Load(const std::string& text, std::string& error)
    {
        Qel::MemoryStream in(text.data(), int32_t(text.size()), 0);
        return ReadLevelCheckpoint(in, error);
    }

    TestLevel test;
};

// The bite knocks loose what is within its reach and carries the last one released; with an
// empty chain it takes the ring's last member. The Scouts hear of it.
TEST_F(ThiefTest, TheBiteBreaksTheTrainAndCarriesOneFriendOff)
{
    for (const bool ring : {false, true}) {
        SCOPED_TRACE(ring ? "ring" : "chain");
        auto* scout = new ListeningScout;
        scout->kind = kScoutKind;
        avatar().AddHelper(scout);
        test.level->AddObject(scout);
        // Set before the friends are attached, so that they join a train already in this pass's
        // mode.
        avatar().GetTrain().SetOrbitMode(ring);
        const std::vector<Stem*> friends = Friends(4);
        // Asked while the train is still whole, because the bite changes the answer. Only the ring
        // pass compares it with the friend taken.
        const Creature* expected = avatar().GetTrain().ReleaseFriend(false, true);
        auto* thief = new Thief;
        thief->SetPosition({-4.0f, 1.0f});
        thief->SetName("thief");
        // Larger than the ring, or it would keep away from the avatar.
        if (ring)
            thief->SetRadius(avatar().GetOrbitRadius() + 1.0f);
        test.level->AddObject(thief);

        ASSERT_TRUE(RunUntil([&] { return thief->GetThiefState() == Thief::Carrying; }));
        Creature* stolen = thief->GetStolenFriend();
        ASSERT_NE(stolen, nullptr);
        EXPECT_TRUE(stolen->IsCaught());
        EXPECT_FALSE(stolen->IsInTrain());
        if (ring) {
            EXPECT_EQ(stolen, expected) << "with no chain, the ring's last";
        }
        // Counts every friend out of the train, the carried one included. The bite may free
        // several: with two loose, two of the four must remain.
        int loose = 0;
        for (Stem* stem : friends) {
            if (stem->IsInTrain())
                continue;
            ++loose;
            if (stem != stolen) {
                EXPECT_FALSE(stem->IsCaught()) << "only one is carried";
            }
        }
        EXPECT_GE(loose, 1);
        EXPECT_EQ(avatar().GetTrain().GetFriendCount(), 4 - loose);
        // One alarm for the whole bite, however many friends came loose, and it names the one
        // carried off.
        ASSERT_EQ(scout->alarms.size(), 1u);
        EXPECT_EQ(scout->alarms[0].first, thief);
        EXPECT_EQ(scout->alarms[0].second, stolen);

        // Carried ahead of its mouth.
        test.Frame();
        EXPECT_NEAR((stolen->GetPosition() - thief->GetPosition()).GetLength(), 0.3f, 1e-4f);

        // Clears the level for the next pass: the helper leaves the avatar first, then the objects
        // are removed and a frame lets the level act on it. The count of 0 confirms that the next
        // pass starts with an empty train.
        avatar().RemoveHelper(scout);
        for (Stem* stem : friends)
            stem->Remove();
        thief->Remove();
        scout->Remove();
        test.Frame();
        avatar().GetTrain().SetOrbitMode(false);
        EXPECT_EQ(avatar().GetTrain().GetFriendCount(), 0);
    }
}

TEST_F(ThiefTest, TheFriendIsDroppedAfterItsTimeOrBeyondItsRadius)
{
    struct Case {
        const char* what;
        float dropTime;
        float dropRadius;
    };
    // Each case puts the other limit out of reach: 100 units for the first, 100 s for the second,
    // where the loop below stops after 2000 frames, or 20 s.
    const Case cases[] = {
        {"by time", 0.5f, 100.0f},
        {"by distance", 100.0f, 4.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_vars.ThiefDropFriendTime = c.dropTime;
        g_vars.ThiefDropFriendRadius = c.dropRadius;
        const std::vector<Stem*> friends = Friends(3);
        auto* thief = test.Add<Thief>({-4.0f, 1.0f}, "thief");
        ASSERT_TRUE(RunUntil([&] { return thief->GetThiefState() == Thief::Carrying; }));
        Creature* stolen = thief->GetStolenFriend();
        int frames = 0;
        float lastDistance = 0.0f;
        float lastTimer = 0.0f;
        while (thief->GetThiefState() == Thief::Carrying && frames < 2000) {
            // Read before the frame, so after the loop these hold the last values at which the
            // thief was still carrying.
            lastDistance = (thief->GetPosition() - avatar().GetPosition()).GetLength();
            lastTimer = thief->GetCarryTimer();
            test.Frame();
            ++frames;
        }
        ASSERT_EQ(thief->GetThiefState(), Thief::Hunting);
        EXPECT_EQ(thief->GetStolenFriend(), nullptr);
        EXPECT_FALSE(stolen->IsCaught());
        const float distance = (thief->GetPosition() - avatar().GetPosition()).GetLength();
        if (c.dropTime < 1.0f) {
            EXPECT_LE(lastTimer, 0.5f + 1e-4f);
            // The tolerance allows 49 to 51 frames of 10 ms.
            EXPECT_NEAR(float(frames) * 0.01f, 0.5f, 0.015f);
            EXPECT_LT(distance, 4.0f);
        } else {
            // The two distances lie on either side of the radius: the friend is dropped on the
            // very frame that reaches 4.
            EXPECT_LT(lastDistance, 4.0f);
            EXPECT_GE(distance, 4.0f);
        }
        for (Stem* stem : friends)
            stem->Remove();
        thief->Remove();
        test.Frame();
    }
}

TEST_F(ThiefTest, ItsTouchNeverHurtsTheAvatarButAStrongPushHurtsTheThief)
{
    g_vars.SonarMinWallHitDamageRadius = 0.1f;
    g_vars.SonarWallHitDamage = 0.02f;
    auto* thief = test.Add<Thief>({5.0f, 0.0f}, "thief");
    test.Frame();
    ASSERT_EQ(avatar().GetTrain().GetFriendCount(), 0);
    avatar().HitByEnemy(thief, 1.0f);
    EXPECT_FALSE(avatar().IsDead()) << "no friend to lose, and still alive";
    Friends(1);
    thief->HurtAvatar(avatar());
    EXPECT_EQ(avatar().GetTrain().GetFriendCount(), 1);
    EXPECT_FLOAT_EQ(thief->GetRadius(), 0.3f);

    // The avatar is to the left of the thief at x = 5, so this pushes the thief towards it. The
    // same call that did nothing above now costs the thief 0.02 of its radius, from 0.3 to 0.28,
    // and the train still loses nobody.
    thief->ApplyImpulse(-1.0f, 0.0f);
    thief->HurtAvatar(avatar());
    EXPECT_FLOAT_EQ(thief->GetRadius(), 0.28f);
    EXPECT_EQ(avatar().GetTrain().GetFriendCount(), 1);
}

TEST_F(ThiefTest, TheEighthBulletConvertsItAndDropsTheFriend)
{
    Friends(3);
    auto* thief = test.Add<Thief>({-4.0f, 1.0f}, "thief");
    ASSERT_TRUE(RunUntil([&] { return thief->GetThiefState() == Thief::Carrying; }));
    Creature* stolen = thief->GetStolenFriend();
    // Seven hits leave it an enemy; the next one converts it and must also free the friend it
    // holds.
    for (int i = 0; i < 7; ++i)
        ASSERT_TRUE(thief->OnTailHit());
    EXPECT_FALSE(thief->IsFriend());
    thief->OnTailHit();
    EXPECT_TRUE(thief->IsFriend());
    EXPECT_EQ(thief->GetThiefState(), Thief::FriendState);
    EXPECT_EQ(thief->GetStolenFriend(), nullptr);
    EXPECT_FALSE(stolen->IsCaught());
    test.Run(50);
}

TEST_F(ThiefTest, TheCarriedFriendDeletedFromTheLevelIsForgotten)
{
    Friends(1);
    auto* thief = test.Add<Thief>({-4.0f, 1.0f}, "thief");
    ASSERT_TRUE(RunUntil([&] { return thief->GetThiefState() == Thief::Carrying; }));
    // Removes the friend behind the thief's back. The thief has to drop its pointer and return to
    // Hunting, then run on with the avatar's train empty, since its only friend was the one
    // stolen.
    thief->GetStolenFriend()->Remove();
    test.Run(3);
    EXPECT_EQ(thief->GetStolenFriend(), nullptr);
    EXPECT_EQ(thief->GetThiefState(), Thief::Hunting);
    test.Run(100);
}

TEST_F(ThiefTest, CheckpointKeepsTheCarriedFriendAndHuntsWhenItIsLost)
{
    Friends(3);
    auto* thief = test.Add<Thief>({-4.0f, 1.0f}, "thief");
    ASSERT_TRUE(RunUntil([&] { return thief->GetThiefState() == Thief::Carrying; }));
    test.Run(3);
    const std::string name = thief->GetStolenFriend()->GetName();
    const std::string text = Save(*test.level);
    std::string error;
    std::unique_ptr<Level> restored = Load(text, error);
    ASSERT_NE(restored, nullptr) << error;
    EXPECT_EQ(Save(*restored), text);
    auto* back = dynamic_cast<Thief*>(restored->FindObject("thief"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetThiefState(), Thief::Carrying);
    // The reference must lead to the friend in the restored level, found by name, and not to the
    // one in the level that was saved.
    EXPECT_EQ(back->GetStolenFriend(), restored->FindObject(name));

    // The thief's state (1) stands before its velocity and push, then the stolen friend.
    const std::string carrying =
        Qel::Sprintf("\tfld 1\n\tfld [ %.5f %.5f ]\n\tfld [ %.5f %.5f ]\n\tfld ", double(thief->GetSteeringVelocity().x),
                     double(thief->GetSteeringVelocity().y), double(thief->GetPush().x), double(thief->GetPush().y));
    const size_t at = text.find(carrying);
    ASSERT_NE(at, std::string::npos) << text;
    // The search text ends just before the stolen friend's reference, so the value runs from here
    // to the end of that line. Putting -1 there leaves the state at Carrying with nobody to carry.
    const size_t ref = at + carrying.size();
    const size_t end = text.find('\n', ref);
    std::string lost = text;
    lost.replace(ref, end - ref, "-1");
    restored = Load(lost, error);
    ASSERT_NE(restored, nullptr) << error;
    // Assigning the new level destroyed the previous one, and the old thief with it, so it has to
    // be looked up again.
    back = dynamic_cast<Thief*>(restored->FindObject("thief"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetThiefState(), Thief::Hunting) << "no friend, back to hunting";
    for (int i = 0; i < 50; ++i)
        restored->Update(10);

    for (const char* state : {"3", "-1"}) {
        std::string bad = text;
        // The 7 characters replaced are the whole state line: a tab, "fld", a space, the digit and
        // the line break. Each pass starts from the intact text, so the offset stays right even
        // though -1 makes the line longer.
        bad.replace(at, 7, std::string("\tfld ") + state + "\n");
        EXPECT_EQ(Load(bad, error), nullptr);
        EXPECT_NE(error.find(std::string("a thief in state ") + state), std::string::npos) << error;
    }
}

} // namespace ThiefTests
