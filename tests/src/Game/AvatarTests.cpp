// The avatar in a running level: its swimming against hand-computed steps and at other frame
// rates, boosting, the orbit ring, walls (with the headless device, for the tile pieces), numbers
// that are no numbers, and its checkpoint state.

#include "Support/FriendScene.h"
#include "Support/LogRecorder.h"
#include "Support/TestLevel.h"

#include "src/Common/LightQueue.h"
#include "src/Game/Avatar.h"
#include "src/Game/Creature.h"
#include "src/Game/LevelCheckpoint.h"
#include "src/Game/Exit.h"

#include "QelEngine/Common/InputEvent.h"
#include "QelEngine/Common/MemoryStream.h"
#include "QelEngine/Common/ParticleEmitter.h"
#include "QelEngine/Common/Scene.h"
#include "QelEngine/Common/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

namespace AvatarTests {

using GameTest::FriendScene;
using GameTest::LastMarker;
using GameTest::TestLevel;
using Qel::Vector2;

Qel::InputEvent Key(int type, const char* key)
{
    return Qel::InputEvent(type, "KEYBOARD", 0, key);
}

// The avatar's tuning over the harness's: full speed 2, inertia 10 (the velocity closes a tenth
// of its gap to the ordered one each 0.01 s step). Set after the harness is made.
void Tune()
{
    g_vars.PelamiraSpeed = 2.0f;
    g_vars.Inertia = 10.0f;
    g_vars.PelamiraRushSpeedThreshold = 100.0f;
    g_vars.LosingFriendsSpeed = 100.0f;
}

// The wall of the device tests: solid corners at x = 7, top to bottom; the rock of the cells
// beside them starts at x = 6.
const std::vector<std::string> kWall = {"......#...", "......#...", "......#...",
                                        "......#...", "......#...", "......#..."};

// Swims right for at most three seconds, or until the avatar bounces off a wall.
void SwimRight(TestLevel& level, int frameMs = 10, bool untilBounce = false)
{
    Avatar& avatar = level.Avatar();
    level.Input(Key(Qel::ButtonPressed, "RIGHT_ARROW"));
    const int bounces = avatar.GetWallHitCount();
    for (int elapsed = 0; elapsed < 3000; elapsed += frameMs) {
        level.Frame(frameMs);
        if (untilBounce && avatar.GetWallHitCount() > bounces)
            return;
    }
}

// The steering position after swimming right for that many frames.
Vector2 PositionAfter(int frameMs, int frames, Vector2* drawn)
{
    TestLevel level;
    Tune();
    level.Start();
    level.Input(Key(Qel::ButtonPressed, "RIGHT_ARROW"));
    for (int i = 0; i < frames; ++i)
        level.Frame(frameMs);
    *drawn = level.Avatar().GetDrawnPosition();
    return level.Avatar().GetPosition();
}

// A level with the avatar.
class AvatarTest : public ::testing::Test {
protected:
    explicit AvatarTest(decltype(TestLevel::NoDevice) device = TestLevel::NoDevice) : test(device) { Tune(); }

    Avatar& Start(const Vector2& at = {1.5f, 1.5f})
    {
        test.PlaceAvatar(at);
        test.Start();
        return test.Avatar();
    }

    // A friend added to the level at the point and taken into the avatar's train.
    Creature* Friend(const Vector2& at)
    {
        auto* creature = new Creature;
        creature->SetScene(FriendScene());
        creature->SetFriend(true);
        creature->SetPosition(at);
        test.level->AddObject(creature);
        test.Avatar().GetTrain().AttachFriend(creature);
        return creature;
    }

    void Press(const char* key) { test.Input(Key(Qel::ButtonPressed, key)); }
    void Release(const char* key) { test.Input(Key(Qel::ButtonReleased, key)); }

    TestLevel test;
};

TEST_F(AvatarTest, SwimsInFixedStepsWhateverTheFrameRate)
{
    Avatar& avatar = Start();
    Press("RIGHT_ARROW");
    // By hand: v(n) = 2 (1 - 0.9^n), each step moving v(n) x 0.01.
    const float expected[] = {0.002f, 0.0058f, 0.01122f, 0.018098f};
    for (float x : expected) {
        test.Frame(10);
        EXPECT_NEAR(avatar.GetPosition().x - 1.5f, x, 1e-5f);
    }
    EXPECT_NEAR(avatar.GetVelocity().x, 2.0f * (1.0f - std::pow(0.9f, 4.0f)), 1e-6f);
    EXPECT_EQ(avatar.GetPosition().y, 1.5f);
    EXPECT_EQ(avatar.GetAngle(), 0.0f);

}

TEST(AvatarFrameRateTest, ThePathIsTheSameAt7And33MillisecondFrames)
{
    // 0.231 s at 10, 7 and 33 ms a frame: 23 steps each, and the same steering position to the
    // bit. Between steps the avatar is drawn the pending fraction of the way to the next one.
    Vector2 drawn10, drawn7, drawn33;
    const Vector2 at10 = PositionAfter(10, 23, &drawn10);
    const Vector2 at7 = PositionAfter(7, 33, &drawn7);
    const Vector2 at33 = PositionAfter(33, 7, &drawn33);
    const auto travelled = [](float n) { return 0.02f * (n - 0.9f * (1.0f - std::pow(0.9f, n)) / 0.1f); };
    EXPECT_NEAR(at10.x - 1.5f, travelled(23.0f), 1e-5f);
    EXPECT_EQ(at7, at10);
    EXPECT_EQ(at33, at10);
    // The drawn position trails by the part of a step not yet pending: at 10 ms frames nothing is
    // pending and it shows the step before; 7 and 33 ms frames leave 1 ms, a tenth of the way on.
    const float lastStep = travelled(23.0f) - travelled(22.0f);
    EXPECT_NEAR(drawn10.x, at10.x - lastStep, 1e-5f);
    EXPECT_NEAR(drawn7.x, at7.x - 0.9f * lastStep, 1e-5f);
    EXPECT_NEAR(drawn33.x, at33.x - 0.9f * lastStep, 1e-5f);
}

// The frame lengths of a schedule, repeated: steady 7, 10 and 33 ms, and jittering 9 and 11 ms.
struct FrameSchedule {
    const char* name;
    std::vector<int> frames;
};
const FrameSchedule kSchedules[] = {{"10 ms", {10}}, {"7 ms", {7}}, {"33 ms", {33}}, {"9/11 ms", {9, 11}}};

// Runs the level for a second of the schedule's frames and gives the steering position after
// each whole number of 10 ms steps that a frame ended on.
std::map<int, Vector2> PathOver(TestLevel& level, const FrameSchedule& schedule, int milliseconds = 1000)
{
    std::map<int, Vector2> path;
    int elapsed = 0;
    for (size_t i = 0; elapsed < milliseconds; ++i) {
        const int ms = schedule.frames[i % schedule.frames.size()];
        level.Frame(ms);
        elapsed += ms;
        path[elapsed / 10] = level.Avatar().GetPosition();
    }
    return path;
}

TEST(AvatarPushTest, AnExitsWhirlpoolPullsAlongThePathAtAnyFrameRate)
{
    // The avatar drifts without input two units left of an exit, which pulls it in and swirls it
    // round. The exit writes its push between two updates, for one frame; at 7 ms a frame takes no
    // step now and then, at 33 ms three. At every step a schedule ends a frame on, its steering
    // position is within 0.01 of the one at 10 ms frames, 2 % of the half unit the avatar drifts
    // in the second (the exit works the push out once a frame from where the avatar was, so longer
    // frames lag a little).
    std::map<int, Vector2> reference;
    for (const FrameSchedule& schedule : kSchedules) {
        SCOPED_TRACE(schedule.name);
        TestLevel level;
        Tune();
        level.PlaceAvatar({3.0f, 3.0f});
        level.FileObject("Exit", "\t\tPosition [ 5.00000 3.00000 ]\n\t\tName \"exit\"\n");
        level.Start();
        const std::map<int, Vector2> path = PathOver(level, schedule);
        ASSERT_FALSE(level.level->IsFinished()) << "the exit was reached";
        if (reference.empty()) {
            reference = path;
            // Pulled in by about half a unit in the second, and turned aside by the swirl.
            EXPECT_NEAR(path.at(100).x, 3.41f, 0.05f);
            EXPECT_NEAR(path.at(100).y, 2.74f, 0.05f);
            continue;
        }
        int compared = 0;
        for (const auto& [steps, at] : path) {
            if (!reference.contains(steps) || steps == 0)
                continue;
            EXPECT_LE((at - reference.at(steps)).GetLength(), 0.01f) << steps << " steps";
            ++compared;
        }
        EXPECT_GE(compared, 10);
    }
}

TEST(AvatarPushTest, APushBetweenUpdatesActsForOneFrameOnly)
{
    // A push of 100 for a 7 ms frame gives 0.7 of speed, whether or not that frame takes a step,
    // and nothing more on the frames after it.
    for (int firstFrame : {7, 10, 33}) {
        SCOPED_TRACE(firstFrame);
        TestLevel level;
        Tune();
        g_vars.Inertia = 0.0f; // the velocity keeps what it is given
        level.Start();
        Avatar& avatar = level.Avatar();
        avatar.AddExternalPush({100.0f * 7.0f / float(firstFrame), 0.0f});
        level.Frame(firstFrame);
        EXPECT_NEAR(avatar.GetVelocity().x, 0.7f, 1e-5f);
        for (int i = 0; i < 5; ++i)
            level.Frame(7);
        EXPECT_NEAR(avatar.GetVelocity().x, 0.7f, 1e-5f);
        EXPECT_EQ(avatar.GetExternalPush(), Vector2(0.0f, 0.0f));
    }
}

TEST(AvatarPushTest, AClosedHouseEasesTheAvatarOutAtAnyFrameRate)
{
    // The avatar waits 1.1 from the centre of a house whose door has closed, inside its circle of
    // 1.27 + 0.23: the house shoves it off during each step until it is outside.
    for (int frameMs : {7, 10, 20, 33}) {
        SCOPED_TRACE(frameMs);
        TestLevel level;
        Tune();
        level.PlaceAvatar({6.1f, 3.0f});
        level.Start();
        auto* house = level.Add<GameTest::TestHouse>({5.1f, 3.03f}, "house");
        house->doorClosed = true;
        const Vector2 centre(5.0f, 3.0f);
        int elapsed = 0;
        while (elapsed < 2000 && (level.Avatar().GetPosition() - centre).GetLength() < 1.5f) {
            level.Frame(frameMs);
            elapsed += frameMs;
        }
        EXPECT_GE((level.Avatar().GetPosition() - centre).GetLength(), 1.5f) << "still inside after 2 s";
        EXPECT_GT(level.Avatar().GetPosition().x, 6.1f) << "pushed away from the centre";
    }
}

TEST_F(AvatarTest, BoostEnergyDrainsAndRecoversOnlyWithoutFriends)
{
    g_vars.PelamiraFreeSpeedBurstMaxTime = {2.0f};
    g_vars.PelamiraFreeSpeedBurstRecoverTime = {4.0f};
    g_vars.PelamiraFreeExtraBurstSpeed = {1.0f};
    Avatar& avatar = Start();

    // From a full bar the boost starts free and drains over 2 s; then the bar refills in 4 s.
    test.Input(Qel::InputEvent(Qel::ButtonPressed, "KEYBOARD", 0, "CONTROL"));
    EXPECT_TRUE(avatar.IsBoostRequested());
    EXPECT_EQ(avatar.GetBoostEnergy(), 1.0f);
    test.Run(1);
    EXPECT_EQ(LastMarker(*avatar.GetScene()), "BoostStart");
    EXPECT_EQ(avatar.GetTimeSinceEvent(), 0.0f);
    test.Run(99);
    EXPECT_NEAR(avatar.GetBoostEnergy(), 0.5f, 1e-4f);
    test.Run(101);
    EXPECT_FALSE(avatar.IsBoostRequested()) << "an empty bar ends the boost";
    test.Run(100);
    EXPECT_NEAR(avatar.GetBoostEnergy(), 0.25f, 0.01f);

    // A bar that is not full pays 0.15 up front; at 0.15 or less the boost fails.
    const struct {
        float energy;
        bool granted;
        float left;
    } table[] = {{0.15f, false, 0.15f}, {0.16f, true, 0.01f}, {0.5f, true, 0.35f}, {1.0f, true, 1.0f}};
    for (const auto& row : table) {
        SCOPED_TRACE(row.energy);
        avatar.CancelBoost();
        avatar.GetScene()->PlayMarker("Idle");
        avatar.SetBoostEnergy(row.energy);
        avatar.RequestBoost();
        EXPECT_EQ(avatar.IsBoostRequested(), row.granted);
        EXPECT_NEAR(avatar.GetBoostEnergy(), row.left, 1e-6f);
        EXPECT_EQ(LastMarker(*avatar.GetScene()), row.granted ? "Idle" : "BoostFailed");
    }

    // With a friend in the train boosting is free and the bar refills meanwhile.
    avatar.CancelBoost();
    avatar.SetBoostEnergy(0.5f);
    Friend({1.0f, 1.0f});
    avatar.RequestBoost();
    test.Run(100);
    EXPECT_TRUE(avatar.IsBoostRequested());
    EXPECT_NEAR(avatar.GetBoostEnergy(), 0.75f, 1e-4f);
}

TEST(AvatarBoostTest, ShortOrEmptyBurstListsStillGiveATenthOfASecond)
{
    const struct {
        std::vector<float> maxTime;
        int framesToEmpty;
    } table[] = {{{}, 10}, {{0.05f}, 10}, {{0.5f}, 50}};
    for (const auto& row : table) {
        TestLevel level;
        Tune();
        g_vars.PelamiraFreeSpeedBurstMaxTime = row.maxTime;
        level.Start();
        Avatar& avatar = level.Avatar();
        avatar.RequestBoost();
        level.Run(row.framesToEmpty - 1);
        EXPECT_TRUE(avatar.IsBoostRequested()) << row.framesToEmpty;
        level.Run(2);
        EXPECT_FALSE(avatar.IsBoostRequested()) << row.framesToEmpty;
    }
}

TEST_F(AvatarTest, TheOrbitOrderFormsTheRingAndItsRadius)
{
    Qel::Scene& indicator = test.screen.orbitModeIndicator;
    indicator.GetMarkers().Add(QelTest::MakeMarker("Enable", 10));
    indicator.GetMarkers().Add(QelTest::MakeMarker("Disable", 20));
    Avatar& avatar = Start({3.0f, 3.0f});
    EXPECT_EQ(LastMarker(indicator), "Enable") << "a new avatar shows the chain";

    // Without friends the order does nothing and the avatar's radius is its body's.
    Press("SPACE");
    EXPECT_FALSE(avatar.GetTrain().IsOrbitMode());
    EXPECT_EQ(avatar.GetOrbitRadius(), Avatar::BodyRadius);
    EXPECT_FALSE(avatar.HasFriends());

    for (int i = 0; i < 3; ++i)
        Friend({2.0f, 2.0f + float(i)});
    Press("SPACE");
    EXPECT_TRUE(avatar.GetTrain().IsOrbitMode());
    EXPECT_TRUE(avatar.HasFriends());
    EXPECT_EQ(LastMarker(indicator), "Disable");
    test.Run(300);
    ASSERT_EQ(avatar.GetTrain().GetOrbitingFriendCount(), 3);
    const float radius = 0.1f * std::pow(3.0f, 0.63f) + 0.25f;
    EXPECT_NEAR(avatar.GetOrbitRadius(), radius, 1e-4f);
    EXPECT_NEAR(avatar.GetFriendRingRadius(), radius, 1e-4f);
    // The friends circle at 0.8 of the radius round where the avatar is drawn.
    for (const Train::Member& member : avatar.GetTrain().GetFriendRing().members) {
        const Vector2 jitter = avatar.GetTrain().GetFriendRing().slots[size_t(&member - &avatar.GetTrain().GetFriendRing().members[0])].offset;
        EXPECT_NEAR((member.position - jitter - avatar.GetDrawnPosition()).GetLength(), 0.8f * radius, 1e-4f);
    }
    // The light grows with the ring.
    EXPECT_NEAR(test.level->GetLightQueue()->GetLights().back().scale, 10.0f * radius, 1e-3f);

    Press("SPACE");
    EXPECT_EQ(LastMarker(indicator), "Enable");
    test.Run(100);
    EXPECT_EQ(avatar.GetTrain().GetOrbitingFriendCount(), 0);
    EXPECT_EQ(avatar.GetOrbitRadius(), Avatar::BodyRadius);
}

TEST_F(AvatarTest, AtSpeedItRushesLeavesATrailAndLosesFriends)
{
    g_vars.PelamiraRushSpeedThreshold = 1.5f;
    g_vars.LosingFriendsSpeed = 1.5f;
    g_vars.LosingFriendsRate = {2.0f};
    Avatar& avatar = Start();
    std::vector<Creature*> friends;
    for (int i = 0; i < 3; ++i)
        friends.push_back(Friend({1.0f - 0.3f * float(i), 1.5f}));
    Qel::Actor& sled = *avatar.GetScene()->FindChild("Sled", false);
    Press("RIGHT_ARROW");
    // Past 1.5 units a second after 14 steps (2 (1 - 0.9^14) = 1.54).
    test.Run(13);
    EXPECT_FALSE(avatar.IsRushing());
    test.Run(1);
    EXPECT_TRUE(avatar.IsRushing());
    EXPECT_EQ(LastMarker(*avatar.GetScene()), "Rush");
    EXPECT_NEAR(avatar.GetTrail()->GetNumber(), 40.0f * avatar.GetVelocity().GetLength(), 1e-3f);
    EXPECT_EQ(sled.GetFrame(), 0) << "the sled shows only while boosting";

    // Two friends a second fall off the far end of the chain.
    test.Run(48);
    EXPECT_EQ(avatar.GetTrain().GetFriendCount(), 3);
    test.Run(2);
    EXPECT_EQ(avatar.GetTrain().GetFriendCount(), 2);
    EXPECT_FALSE(friends[0]->IsInTrain());
    EXPECT_NEAR(friends[0]->GetAttackCooldown(), 0.6f, 0.021f) << "not to be taken back at once";
    test.Run(50);
    EXPECT_EQ(avatar.GetTrain().GetFriendCount(), 1);

    // Boosting, the sled stretches with the speed; it is full from 1.5 units a second.
    avatar.RequestBoost();
    test.Run(1);
    EXPECT_EQ(sled.GetFrame(), 20);

    // Slower again: back to "Idle", and what was counted towards the next loss is forgotten.
    avatar.CancelBoost();
    Release("RIGHT_ARROW");
    test.Run(100);
    EXPECT_FALSE(avatar.IsRushing());
    EXPECT_EQ(LastMarker(*avatar.GetScene()), "Idle");
    EXPECT_NEAR(avatar.GetTrail()->GetNumber(), 0.0f, 0.01f);
    Press("RIGHT_ARROW");
    test.Run(14 + 49);
    EXPECT_EQ(avatar.GetTrain().GetFriendCount(), 1);
}

TEST_F(AvatarTest, NumbersThatAreNoNumbersAreTracedOnceAndTakenAsZero)
{
    GameTest::LogRecorder log;
    Avatar& avatar = Start();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    avatar.AddImpulse(infinity, 1.0f, false);
    EXPECT_EQ(avatar.GetVelocity(), Vector2(0.0f, 1.0f));
    avatar.SetDesiredAngle(nan, false);
    EXPECT_EQ(avatar.GetDesiredAngle(), 0.0f);
    avatar.AddExternalPush({nan, nan});
    test.Run(10);
    EXPECT_TRUE(std::isfinite(avatar.GetPosition().x) && std::isfinite(avatar.GetPosition().y));
    const std::string& text = log.Text();
    ASSERT_NE(text.find("Got NaN"), std::string::npos);
    EXPECT_EQ(text.find("Got NaN"), text.rfind("Got NaN")) << "traced once";
}

TEST_F(AvatarTest, DyingAndFinishingEndTheLevelAndStopTheAvatar)
{
    g_vars.FriendLostPanicTimeMin = 1.0f;
    g_vars.FriendLostPanicTimeMax = 2.0f;
    Avatar& avatar = Start();
    Creature* friendly = Friend({1.0f, 1.0f});
    avatar.AddImpulse(1.0f, 0.0f, false);
    avatar.Die();
    EXPECT_TRUE(avatar.IsDead());
    EXPECT_TRUE(test.level->IsFailed());
    EXPECT_FALSE(friendly->IsInTrain()) << "friends flee";
    EXPECT_GT(friendly->GetPanicTimer(), 0.0f);
    EXPECT_EQ(LastMarker(*avatar.GetScene()), "Dead");
    test.Run(100);
    EXPECT_EQ(avatar.GetSpeedMultiplier(), 0.0f);
    EXPECT_NEAR(avatar.GetDeathFade(), 1.0f, 1e-5f);
    EXPECT_EQ(test.level->GetLightQueue()->GetLights().back().color.GetAlpha(), 0);
}

TEST_F(AvatarTest, AFinishDelayCompletesTheLevelWhenItRunsOut)
{
    Avatar& avatar = Start();
    avatar.FinishLevel(0.5f);
    test.Run(49);
    EXPECT_FALSE(test.level->IsFinished());
    test.Run(2);
    EXPECT_TRUE(test.level->IsFinished());
    EXPECT_FALSE(test.level->IsFailed());
    EXPECT_TRUE(avatar.IsFinished());
}

TEST_F(AvatarTest, CheckpointStateSavesLoadsAndSavesTheSame)
{
    g_vars.PelamiraFreeSpeedBurstMaxTime = {2.0f};
    Avatar& avatar = Start();
    for (int i = 0; i < 4; ++i)
        Friend({1.0f + 0.3f * float(i), 2.0f});
    Press("DOWN_ARROW");
    test.Run(50);
    avatar.ToggleOrbitMode();
    test.Run(30);
    avatar.RequestBoost();
    test.Run(5);
    ASSERT_GT(avatar.GetTrain().GetOrbitingFriendCount(), 0);
    ASSERT_GT(avatar.GetTrain().GetChain().size(), 0u);

    Qel::MemoryStream first(0, Qel::MemoryStream::AutoResize);
    WriteLevelCheckpoint(*test.level, first);
    const std::string text(reinterpret_cast<const char*>(first.GetData()), size_t(first.GetSize()));
    std::string error;
    Qel::MemoryStream in(text.data(), int32_t(text.size()), 0);
    std::unique_ptr<Level> restored = ReadLevelCheckpoint(in, error);
    ASSERT_NE(restored, nullptr) << error;
    Qel::MemoryStream second(0, Qel::MemoryStream::AutoResize);
    WriteLevelCheckpoint(*restored, second);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(second.GetData()), size_t(second.GetSize())), text);

    const Avatar& back = *restored->GetAvatar();
    // The state's text keeps five decimals.
    EXPECT_NEAR((back.GetPosition() - avatar.GetPosition()).GetLength(), 0.0f, 1e-4f);
    EXPECT_NEAR((back.GetVelocity() - avatar.GetVelocity()).GetLength(), 0.0f, 1e-4f);
    EXPECT_NEAR(back.GetBoostEnergy(), avatar.GetBoostEnergy(), 1e-4f);
    EXPECT_TRUE(back.IsBoostRequested() == false) << "a boost is an order of the moment";
    EXPECT_EQ(back.GetTrain().GetFriendCount(), 4);
    EXPECT_EQ(back.GetTrain().GetOrbitingFriendCount(), avatar.GetTrain().GetOrbitingFriendCount());
    EXPECT_TRUE(back.GetTrain().IsOrbitMode());
}

// Walls: the tile pieces' hit tests need the device.
class AvatarGlTest : public AvatarTest {
protected:
    AvatarGlTest() : AvatarTest(TestLevel::WithDevice)
    {
        test.Corners(kWall);
        g_vars.WallBounceForceFactors = {1.5f};
        g_vars.WallBounceMinForces = {0.5f};
        g_vars.WallBounceMaxForces = {4.0f};
        g_vars.FriendLossCollisionSpeed = 1.0f;
        g_vars.FriendLossCollisionTime = 0.5f;
        g_vars.MinTimeBetweenFriendLoses = {1.0f};
        g_vars.TimeBetweenConsequentWallCollisions = 1.0f;
        g_vars.FriendLostPanicTimeMin = 1.0f;
        g_vars.FriendLostPanicTimeMax = 2.0f;
        g_vars.FriendLostPanicSpeed = 3.0f;
    }
};

TEST_F(AvatarGlTest, WithoutAnOrbitingRingTheWallOnlyStopsTheAvatar)
{
    // The friend is still on its way from the chain to the ring when the avatar meets the wall.
    Avatar& avatar = Start({5.7f, 3.0f});
    Friend({5.0f, 3.0f});
    avatar.GetTrain().SetOrbitMode(true);
    SwimRight(test);
    EXPECT_EQ(avatar.GetWallHitCount(), 0);
    EXPECT_NEAR(avatar.GetPosition().x, 6.0f - Avatar::BodyRadius, 0.01f);
    EXPECT_NEAR(avatar.GetVelocity().x, 0.0f, 1e-3f);
    EXPECT_EQ(avatar.GetTrain().GetFriendCount(), 1);
    EXPECT_FALSE(avatar.GetTrain().IsOrbitMode()) << "touching a wall with nothing on the ring ends orbit mode";
}

TEST_F(AvatarGlTest, TheRingBouncesOffAWallAndLosesAFriend)
{
    Avatar& avatar = Start({2.5f, 3.0f});
    std::vector<Creature*> friends;
    for (int i = 0; i < 2; ++i)
        friends.push_back(Friend({2.0f, 2.5f + float(i)}));
    avatar.ToggleOrbitMode();
    test.Run(100);
    ASSERT_EQ(avatar.GetTrain().GetOrbitingFriendCount(), 2);

    SwimRight(test, 10, true);
    ASSERT_EQ(avatar.GetWallHitCount(), 1);
    // Thrown back off the wall at 1.5 times the speed it hit with (about 2).
    EXPECT_LT(avatar.GetVelocity().x, -2.5f);
    EXPECT_EQ(LastMarker(*avatar.GetScene()), "Hurt");
    EXPECT_EQ(avatar.GetTrain().GetOrbitingFriendCount(), 1) << "the knock shook one friend loose";
    Creature* lost = friends[0]->IsInTrain() ? friends[1] : friends[0];
    EXPECT_GE(lost->GetPanicTimer(), 1.0f);
    EXPECT_GE(lost->GetAttackCooldown(), 0.5f);
    EXPECT_LT(avatar.GetPosition().x, 6.0f);

    // Back into the same wall within the pause: a bounce, but no other friend is lost.
    SwimRight(test, 10, true);
    EXPECT_EQ(avatar.GetWallHitCount(), 2);
    EXPECT_EQ(avatar.GetTrain().GetOrbitingFriendCount(), 1);
}

TEST(AvatarWallGlTest, NoFrameRateCarriesTheAvatarThroughAWall)
{
    // From 1000 to 10 frames a second; the application hands a long frame over in updates of at
    // most 49 ms. Fast enough to cross the wall in one 100 ms frame, were it moved by the frame.
    const std::vector<int> frameRates[] = {{1}, {7}, {10}, {33}, {49, 49, 2}};
    for (const std::vector<int>& updates : frameRates) {
        SCOPED_TRACE(updates.size() > 1 ? 100 : updates[0]);
        TestLevel level(TestLevel::WithDevice);
        Tune();
        g_vars.PelamiraSpeed = 15.0f;
        g_vars.Inertia = 50.0f;
        level.Corners(kWall);
        level.PlaceAvatar({4.0f, 3.0f});
        level.Start();
        level.Input(Key(Qel::ButtonPressed, "RIGHT_ARROW"));
        float furthest = 0.0f;
        for (int elapsed = 0; elapsed < 1000;) {
            for (int ms : updates) {
                level.Frame(ms);
                elapsed += ms;
                furthest = std::max(furthest, level.Avatar().GetPosition().x);
            }
        }
        EXPECT_LT(furthest, 6.0f - Avatar::BodyRadius + 0.01f);
        EXPECT_GT(furthest, 5.5f);
    }
}

} // namespace AvatarTests
