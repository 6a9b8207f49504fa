// The train of rescued friends on its own: a leader moved by the test, creatures made here. The
// avatar's side of it (orbit toggling, losses, checkpoints) is in AvatarTests.

#include "src/Common/GameUtils.h"
#include "src/Common/Pixels.h"
#include "src/Game/Creature.h"
#include "src/Game/Train.h"

#include "Support/AudioFiles.h"
#include "Support/FriendScene.h"
#include "Support/LogRecorder.h"
#include "Support/SceneLibraries.h"

#include "QelEngine/Common/Random.h"
#include "QelEngine/Common/Scene.h"
#include "QelEngine/Common/SoundSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

using Qel::Vector2;

namespace {

constexpr float kFrame = 0.01f;

using GameTest::FriendScene;
using GameTest::LastMarker;

class TrainTest : public ::testing::Test {
protected:
    void SetUp() override { Qel::SetRandomSeed(1, 0); }

    Creature* Friend(const Vector2& at)
    {
        auto creature = std::make_unique<Creature>();
        creature->SetScene(FriendScene());
        creature->SetFriend(true);
        creature->SetPosition(at);
        friends.push_back(std::move(creature));
        return friends.back().get();
    }

    // Attaches n friends to the left of the leader and lets them fly in while the leader swims
    // right (a chain only stretches out behind a moving leader).
    std::vector<Creature*> Attach(int n)
    {
        std::vector<Creature*> attached;
        for (int i = 0; i < n; ++i) {
            attached.push_back(Friend(train.GetLeaderPosition() - Vector2(1.0f + 0.3f * float(i), 0.0f)));
            train.AttachFriend(attached.back());
        }
        Run(1.0f, Vector2(1.0f, 0.0f));
        return attached;
    }

    void Run(float seconds, const Vector2& leaderVelocity = Vector2())
    {
        for (int i = 0; i < int(std::lround(seconds / kFrame)); ++i) {
            train.SetLeader(train.GetLeaderPosition() + leaderVelocity * kFrame, train.GetLeaderAngle());
            train.Update(kFrame);
        }
    }

    // How far a ring member lies from the leader, without its slot's jitter.
    float RingDistance(size_t index) const
    {
        const Train::Ring& ring = train.GetFriendRing();
        const Vector2 offset = index < ring.slots.size() ? ring.slots[index].offset : Vector2();
        return (ring.members[index].position - offset - train.GetLeaderPosition()).GetLength();
    }

    GameTest::SceneLibraryScope libraries;
    std::vector<std::unique_ptr<Creature>> friends;
    Train train{0.4f};
};

TEST_F(TrainTest, TheChainFollowsTheLeadersPathAtItsSpacing)
{
    Creature* first = Friend(Vector2(-1.0f, 0.5f));
    train.AttachFriend(first);
    EXPECT_TRUE(first->IsInTrain());
    EXPECT_EQ(LastMarker(*first->GetScene()), "IdleToAttached");
    Creature* second = Friend(Vector2(-2.0f, -0.5f));
    train.AttachFriend(second);
    ASSERT_EQ(train.GetChain().size(), 2u);
    EXPECT_EQ(train.GetChain().back().creature, second) << "the newest friend swims nearest";
    EXPECT_FLOAT_EQ(train.GetChain().front().blendTimer, 0.77f);

    // Half way through the fly-in the creatures are not yet in their places.
    Run(0.4f, Vector2(1.0f, 0.0f));
    EXPECT_GT((first->GetPosition() - train.GetChain().front().position).GetLength(), 0.05f);

    // The leader swims right at 1 unit a second: the nearest friend keeps the follow distance,
    // the next one 0.26 further, both facing the way they swim.
    Run(1.6f, Vector2(1.0f, 0.0f));
    const Vector2 leader = train.GetLeaderPosition();
    EXPECT_NEAR(leader.x, 2.0f, 1e-4f);
    EXPECT_NEAR(second->GetPosition().x, leader.x - 0.4f, 1e-4f);
    EXPECT_NEAR(first->GetPosition().x, leader.x - 0.4f - 0.26f, 1e-4f);
    EXPECT_NEAR(second->GetPosition().y, 0.0f, 1e-4f);
    EXPECT_NEAR(first->GetPosition().y, 0.0f, 1e-4f);
    EXPECT_NEAR(first->GetHeading(), 0.0f, 1e-3f);

    // Turning down: each friend is drawn round behind the one it follows, keeping its spacing.
    Run(0.5f, Vector2(0.0f, 1.0f));
    EXPECT_NEAR((second->GetPosition() - train.GetLeaderPosition()).GetLength(), 0.4f, 1e-4f);
    EXPECT_NEAR((first->GetPosition() - second->GetPosition()).GetLength(), 0.26f, 1e-4f);
    EXPECT_GT(second->GetHeading(), 45.0f);
    EXPECT_LT(second->GetHeading(), 90.0f);
    Run(3.0f, Vector2(0.0f, 1.0f));
    EXPECT_NEAR(second->GetHeading(), 90.0f, 0.1f);
    EXPECT_NEAR(first->GetPosition().x, train.GetLeaderPosition().x, 1e-3f);
}

TEST_F(TrainTest, OrbitModeTakesTheChainIntoTheRingOneFriendAtATime)
{
    const std::vector<Creature*> attached = Attach(3);
    train.SetOrbitMode(true);

    // The step value runs down from 0.4 at 2 a second, then from 0.26 for each next friend.
    const struct {
        float time;
        int ring;
    } table[] = {{0.15f, 0}, {0.25f, 1}, {0.3f, 1}, {0.38f, 2}, {0.5f, 3}};
    float now = 0.0f;
    for (const auto& row : table) {
        Run(row.time - now);
        now = row.time;
        EXPECT_EQ(train.GetOrbitingFriendCount(), row.ring) << "at " << row.time << " s";
    }
    EXPECT_EQ(train.GetFriendCount(), 3);

    // The ring grows to its radius for three friends; each friend circles at 0.8 of it, turning
    // clockwise at 270 degrees a second, and the slots spread evenly round the leader.
    Run(10.0f);
    const float radius = 0.1f * std::pow(3.0f, 0.63f) + 0.25f;
    EXPECT_NEAR(train.GetOrbitRadius(), radius, 1e-4f);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(RingDistance(i), 0.8f * radius, 1e-4f) << i;
        EXPECT_EQ(train.GetFriendRing().members[i].creature->GetPosition(), train.GetFriendRing().members[i].position);
    }
    EXPECT_FLOAT_EQ(train.GetSpinSpeed(), 270.0f);
    std::vector<float> angles;
    for (const Train::Slot& slot : train.GetFriendRing().slots)
        if (&slot - train.GetFriendRing().slots.data() < 3)
            angles.push_back(NormalizeAngle(slot.angle));
    std::sort(angles.begin(), angles.end());
    EXPECT_NEAR(angles[1] - angles[0], 120.0f, 3.0f);
    EXPECT_NEAR(angles[2] - angles[1], 120.0f, 3.0f);
    const float before = train.GetFriendRing().slots[0].angle;
    Run(kFrame);
    EXPECT_NEAR(train.GetFriendRing().slots[0].angle - before, -2.7f, 0.1f);

    // Back to the chain, one at a time: the first at once (the step value is already at 0.26),
    // the next ones each after it climbed from 0.01 past 0.26.
    train.SetOrbitMode(false);
    Run(0.1f);
    EXPECT_EQ(train.GetOrbitingFriendCount(), 2);
    Run(0.1f);
    EXPECT_EQ(train.GetOrbitingFriendCount(), 1);
    Run(1.0f);
    EXPECT_EQ(train.GetChain().size(), 3u);
}

TEST_F(TrainTest, AFriendEnteringTheRingTakesItsSlotsJitterFromDrawsInTheGamesOrder)
{
    // Builds by different compilers put the friend in the same place: the first draw is the
    // jitter's y, the second its x, up to 13 pixels each way.
    Attach(1);
    train.SetOrbitMode(true);
    Qel::SetRandomSeed(5, 0);
    for (int frame = 0; frame < 100 && train.GetOrbitingFriendCount() == 0; ++frame)
        Run(kFrame);
    ASSERT_EQ(train.GetOrbitingFriendCount(), 1);
    Qel::SetRandomSeed(5, 0);
    const float y = RandomRange(-13.0f, 13.0f);
    const float x = RandomRange(-13.0f, 13.0f);
    EXPECT_EQ(train.GetFriendRing().slots[0].offset, Pixels::ToGameUnits(Vector2(x, y)));
}

TEST_F(TrainTest, ACrowdedTrainChangesShapeFaster)
{
    // The time until every friend is on the ring: with four, 0.2 s and then 0.13 s a friend; from
    // eight on the pace grows with the crowd, so sixteen go twice as fast.
    const struct {
        int friends;
        float done;
    } table[] = {{4, 0.2f + 3 * 0.13f}, {8, 0.2f + 7 * 0.13f}, {16, 0.1f + 15 * 0.065f}};
    // Each change waits for the step value to reach 0 or less; in float steps of 0.02 that can
    // be one frame late.
    for (const auto& row : table) {
        SCOPED_TRACE(row.friends);
        Train crowd(0.4f);
        for (int i = 0; i < row.friends; ++i) {
            Creature* creature = Friend(Vector2(-1.0f, 0.0f));
            crowd.AttachFriend(creature);
        }
        crowd.SetOrbitMode(true);
        float time = 0.0f;
        while (crowd.GetOrbitingFriendCount() < row.friends && time < 10.0f) {
            crowd.Update(kFrame);
            time += kFrame;
        }
        EXPECT_GE(time, row.done - 0.015f);
        EXPECT_LE(time, row.done + float(row.friends) * kFrame + 0.015f);
    }
}

TEST_F(TrainTest, AFriendJoiningInOrbitModeGoesStraightToTheRing)
{
    Attach(1);
    train.SetOrbitMode(true);
    Run(0.5f);
    Creature* late = Friend(train.GetLeaderPosition() + Vector2(0.0f, -2.0f));
    train.AttachFriend(late);
    EXPECT_EQ(train.GetOrbitingFriendCount(), 2);
    EXPECT_FLOAT_EQ(train.GetFriendRing().members.back().angle, -90.0f) << "it starts where it came from";
    EXPECT_FLOAT_EQ(train.GetFriendRing().members.back().flyTimeLeft, 0.5f);
}

TEST_F(TrainTest, FriendsLeaveFromTheFarEndAndOrbitModeEndsWithTheLast)
{
    const std::vector<Creature*> chain = Attach(3);
    // Ring first, with nothing on the ring: nobody leaves, though the chain has friends.
    EXPECT_EQ(train.ReleaseFriend(true), nullptr);
    EXPECT_EQ(train.ReleaseFriend(false, true), chain[0]) << "look only";
    EXPECT_EQ(train.GetFriendCount(), 3);
    EXPECT_EQ(train.ReleaseFriend(false), chain[0]);
    EXPECT_FALSE(chain[0]->IsInTrain());
    EXPECT_EQ(LastMarker(*chain[0]->GetScene()), "BackToIdle");
    EXPECT_EQ(chain[0]->GetScene()->GetColor().GetAlpha(), 255);

    // Near a point: every chain member within the radius, tested once each.
    train.SetLeader(Vector2(), 0.0f);
    const Vector2 nearest = train.GetChain().back().position;
    EXPECT_EQ(train.ReleaseFriendsNear(nearest.x, nearest.y, 0.01f), chain[2]);
    EXPECT_EQ(train.ReleaseFriendsNear(100.0f, 100.0f, 1.0f), nullptr);

    train.SetOrbitMode(true);
    Run(1.0f);
    ASSERT_EQ(train.GetOrbitingFriendCount(), 1);
    EXPECT_EQ(train.ReleaseFriend(false), chain[1]) << "with the chain empty the ring gives its last";
    EXPECT_FALSE(train.IsOrbitMode());
    EXPECT_EQ(train.ReleaseFriend(false), nullptr);
}

TEST_F(TrainTest, PastEightTheRingCrowdsAndTheWhirlShows)
{
    train.SetOrbitMode(true);
    for (int i = 0; i < 9; ++i)
        train.AttachFriend(Friend(Vector2(1.0f, float(i))));
    Run(3.0f);
    // Nine on the ring, eight slots: the ninth fades out but widens the ring.
    const Train::Ring& ring = train.GetFriendRing();
    EXPECT_EQ(ring.activeSlots, 8);
    EXPECT_NEAR(ring.members[8].visibility, 0.0f, 1e-6f);
    EXPECT_NEAR(ring.members[0].visibility, 0.75f, 1e-6f);
    EXPECT_NEAR(train.GetOrbitRadius(), 0.1f * std::pow(9.0f, 0.63f) + 0.25f, 1e-4f);
    EXPECT_NEAR(ring.slots[0].alpha, 0.75f, 1e-6f);
    EXPECT_FLOAT_EQ(train.GetWhirlTimer(), 2.0f);

    // From twelve on the slots are all but gone; the whirl shows alone.
    for (int i = 0; i < 3; ++i)
        train.AttachFriend(Friend(Vector2(1.0f, float(i))));
    Run(3.0f);
    EXPECT_NEAR(ring.slots[0].alpha, 0.01f, 1e-6f);
    EXPECT_NEAR(train.GetWhirlAlpha(), 1.0f, 1e-6f);

    // Down to eight the whirl lingers for two seconds.
    for (int i = 0; i < 4; ++i)
        train.ReleaseFriend(true);
    Run(1.9f);
    EXPECT_GT(train.GetWhirlTimer(), 0.0f);
    Run(0.2f);
    EXPECT_LE(train.GetWhirlTimer(), 0.0f);
}

TEST_F(TrainTest, DefendersCircleOnTheirOwnRing)
{
    Creature* turtle = Friend(Vector2(2.0f, 0.0f));
    train.AddDefender(turtle, Vector2(0.0f, 1.0f));
    EXPECT_TRUE(turtle->IsInTrain());
    EXPECT_EQ(train.GetFriendCount(), 0) << "a defender is not a friend";
    Run(3.0f);
    EXPECT_EQ(train.GetDefenderCount(), 1);
    float speed = 0.0f;
    EXPECT_EQ(train.ReleaseDefender(&speed), turtle);
    // 250 degrees a second on a ring of radius about 0.3.
    EXPECT_NEAR(speed, 250.0f * 3.14159265f / 180.0f * train.GetOrbitRadius(), 1e-3f);
    EXPECT_FALSE(turtle->IsInTrain());
    EXPECT_EQ(train.ReleaseDefender(), nullptr);
}

TEST_F(TrainTest, AnIdleTrainGrowsItsRadiusToTheMinimum)
{
    EXPECT_EQ(train.GetOrbitRadius(), 0.0f);
    Run(3.0f);
    EXPECT_NEAR(train.GetOrbitRadius(), 0.3f, 1e-6f);
}

TEST_F(TrainTest, ALeaderThatIsNoNumberIsTracedOnceAndTakenAsZero)
{
    GameTest::LogRecorder log;
    Attach(2);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (int i = 0; i < 3; ++i) {
        train.SetLeader(Vector2(nan, 1.0f), std::numeric_limits<float>::infinity());
        train.Update(kFrame);
    }
    EXPECT_EQ(train.GetLeaderPosition(), Vector2(0.0f, 0.0f));
    EXPECT_EQ(train.GetLeaderAngle(), 0.0f);
    for (const Train::Member& member : train.GetChain())
        EXPECT_TRUE(std::isfinite(member.position.x) && std::isfinite(member.position.y));
    const std::string& text = log.Text();
    ASSERT_NE(text.find("Got NaN"), std::string::npos);
    EXPECT_EQ(text.find("Got NaN"), text.rfind("Got NaN")) << "traced once";
}

TEST_F(TrainTest, TheGlowLoopsWhileTheRingIsFull)
{
    // The sound system's device is stopped, so the glow only holds a channel.
    Qel::SoundSystem& sound = Qel::SoundSystem::Instance();
    sound.GetMixer()->StopDevice();
    const std::vector<uint8_t> glow = TestAudio::OggSineBytes(48000, 1, 440.0, 0.2);
    libraries.folder.Write("Data/Sound/glow.ogg", std::string(glow.begin(), glow.end()));
    train.SetOrbitMode(true);
    for (int i = 0; i < 2; ++i)
        train.AttachFriend(Friend(Vector2(1.0f, 0.0f)));
    // Two on the ring: the volume climbs to 0.5 at 1 a second; above 0.05 the glow plays.
    Run(0.04f);
    EXPECT_EQ(train.GetGlowChannel(), 0u);
    Run(0.04f);
    EXPECT_NE(train.GetGlowChannel(), 0u);
    Run(1.0f);
    EXPECT_NEAR(train.GetGlowVolume(), 0.5f, 1e-6f);
    train.ReleaseFriend(true);
    train.ReleaseFriend(true);
    Run(1.0f);
    EXPECT_EQ(train.GetGlowChannel(), 0u);
    sound.GetMixer()->StartDevice();
}

} // namespace
