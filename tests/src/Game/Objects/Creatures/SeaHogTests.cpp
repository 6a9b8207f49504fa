// The sea hog and its cannon: the reach it estimates, the shot it predicts, the whole cycle out
// and back into the barrel, where it is harmless and when it can be converted, the empty cannon it
// leaves, level-file speeds that would hang or drift, and the checkpoint of both classes.

#include "Support/LogRecorder.h"
#include "Support/TestLevel.h"

#include "src/Common/GameVariables.h"
#include "src/Common/ObjectKeys/SeaHogKeys.h"
#include "src/Game/Avatar.h"
#include "src/Game/LevelCheckpoint.h"
#include "src/Game/Objects/Creatures/SeaHog.h"
#include "src/Game/Objects/Creatures/SeaHogCannon.h"
#include "src/Game/Objects/Creatures/Stem.h"

#include "QelEngine/Common/MemoryStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace SeaHogTests {

using GameTest::TestLevel;
using Qel::Vector2;

std::string Save(Level& level)
{
    Qel::MemoryStream stream(0, Qel::MemoryStream::AutoResize);
    WriteLevelCheckpoint(level, stream);
    return std::string(reinterpret_cast<const char*>(stream.GetData()), size_t(stream.GetSize()));
}

std::unique_ptr<Level> Load(const std::string& text, std::string& error)
{
    Qel::MemoryStream in(text.data(), int32_t(text.size()), 0);
    return ReadLevelCheckpoint(in, error);
}

// The hog's time to a crossing t units up its axis, with the default keys.
float HogTime(float t)
{
    return t / SeaHogKeys::AttackVelocity + SeaHog::LaunchTime;
}

class SeaHogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_vars.CreatureActivateDistance = 50.0f;
        g_vars.EnemyHitForces = {1.0f};
        g_vars.FriendRoamSpeed = 0.5f;
        g_vars.ConvertEnemyImpulse = 1.0f;
        test.PlaceAvatar({-20.0f, -2.0f});
    }

    Avatar& avatar() { return test.Avatar(); }

    // The avatar swims right along y at 2 units a second, from x, until the hog fires or the
    // frames run out; then it is taken far off the line and stopped.
    bool CrossUntilFired(SeaHog& hog, float x, float y, int frames = 400)
    {
        avatar().SetPosition({x, y});
        for (int i = 0; i < frames && hog.GetHogState() == SeaHog::InBarrel; ++i) {
            const Vector2 v = avatar().GetVelocity();
            avatar().AddImpulse(2.0f - v.x, -v.y, false);
            test.Frame();
        }
        const bool fired = hog.GetHogState() != SeaHog::InBarrel;
        avatar().SetPosition({-20.0f, 20.0f});
        const Vector2 v = avatar().GetVelocity();
        avatar().AddImpulse(-v.x, -v.y, false);
        return fired;
    }

    // Friends in the avatar's ring: larger than the hog, it is weaker when it can be.
    void RingFriends(int count)
    {
        for (int i = 0; i < count; ++i) {
            auto* stem = test.Add<Stem>(avatar().GetPosition() + Vector2(0.3f * float(i), 0.5f), "friend" + std::to_string(i));
            avatar().AttachFriend(stem);
        }
        avatar().GetTrain().SetOrbitMode(true);
        test.Run(100);
    }

    TestLevel test;
};

TEST(SeaHogReachTest, TheEstimateEndsForEveryVelocityAndDistance)
{
    struct Case {
        float distance, velocity, low, high;
    };
    const Case cases[] = {
        {4.0f, 3.1f, 4.5f, 4.7f},      // the defaults: past 4 units and slowed from 3.1 to below 2.5
        {0.0f, 3.1f, 0.7f, 0.9f},      // slows at once
        {-5.0f, 3.1f, 0.5f, 0.9f},     // a negative distance: slows at once too
        {4.0f, 2.0f, 4.0f, 4.2f},      // too slow to go on past the distance
        {1.0e9f, 3.1f, 1.0e9f, 1.01e9f}, // far too many steps to take one by one
        {1.0e30f, 3.1f, 1.0e30f, 1.01e30f},
        {4.0f, 0.0f, 0.0f, 0.0f},      // never fires
        {4.0f, -3.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        const float reach = SeaHog::EstimateReach(c.distance, c.velocity);
        EXPECT_GE(reach, c.low) << c.distance << " " << c.velocity;
        EXPECT_LE(reach, c.high) << c.distance << " " << c.velocity;
    }
}

// The hog at the origin points up (-90): it shoots only at an avatar that will cross its line at
// the moment it gets there.
TEST_F(SeaHogTest, ThePredictionFiresOnlyOnTime)
{
    test.Start();
    auto* hog = test.Add<SeaHog>({0.0f, 0.0f}, "hog");
    ASSERT_NEAR(hog->GetReach(), SeaHog::EstimateReach(4.0f, 3.1f), 1e-6f);
    const float onTime = HogTime(2.0f);
    struct Case {
        const char* what;
        Vector2 avatar;
        Vector2 velocity;
        bool fires;
    };
    const Case cases[] = {
        {"on time", {-2.0f * onTime, -2.0f}, {2.0f, 0.0f}, true},
        {"on time from the right", {2.0f * onTime, -2.0f}, {-2.0f, 0.0f}, true},
        {"on time, slanting", {-1.0f * onTime, -2.0f - 1.0f * onTime}, {1.0f, 1.0f}, true},
        {"0.19 s early", {-2.0f * (onTime - 0.19f), -2.0f}, {2.0f, 0.0f}, true},
        {"0.21 s early", {-2.0f * (onTime - 0.21f), -2.0f}, {2.0f, 0.0f}, false},
        {"0.21 s late", {-2.0f * (onTime + 0.21f), -2.0f}, {2.0f, 0.0f}, false},
        {"standing still", {0.0f, -2.0f}, {0.0f, 0.0f}, false},
        {"slower than 0.2", {-0.19f * HogTime(2.0f), -2.0f}, {0.19f, 0.0f}, false},
        {"already past the line", {2.0f * onTime, -2.0f}, {2.0f, 0.0f}, false},
        {"behind the muzzle", {-2.0f * HogTime(0.0f), 1.0f}, {2.0f, 0.0f}, false},
        {"beyond the reach", {-2.0f * HogTime(6.0f), -6.0f}, {2.0f, 0.0f}, false},
        {"along the line", {0.0f, -1.0f}, {0.0f, -2.0f}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hog->PredictsHit(c.avatar, c.velocity), c.fires) << c.what;

    // The same prediction in play: crossing on time fires, and a hog whose attack velocity is not
    // positive never does.
    EXPECT_TRUE(CrossUntilFired(*hog, -4.0f, -2.0f));
    auto* still = test.Add<SeaHog>({5.0f, 0.0f}, "still");
    still->SetAttackVelocity(0.0f);
    EXPECT_FALSE(still->PredictsHit({5.0f - 2.0f * HogTime(2.0f), -2.0f}, {2.0f, 0.0f}));
}

// Out, slowing past the attack distance, turning round, back and into the barrel facing out.
TEST_F(SeaHogTest, TheWholeCycleEndsBackInTheBarrel)
{
    test.Start();
    auto* hog = test.Add<SeaHog>({0.0f, 0.0f}, "hog");
    ASSERT_TRUE(CrossUntilFired(*hog, -4.0f, -2.0f));
    std::vector<int32_t> states{hog->GetHogState()};
    float farthest = 0.0f;
    float turnStart = -1.0f;
    int frames = 0;
    for (; frames < 2000 && !(states.size() > 1 && hog->GetHogState() == SeaHog::InBarrel); ++frames) {
        test.Frame();
        farthest = std::max(farthest, hog->GetTravel());
        if (hog->GetHogState() != states.back()) {
            const int32_t state = hog->GetHogState();
            if (state == SeaHog::TurningRound) {
                turnStart = float(frames) * 0.01f;
                EXPECT_GT(hog->GetTravel(), 4.0f) << "past the attack distance";
                EXPECT_NEAR(hog->GetTravel(), hog->GetReach(), 0.2f) << "about where the estimate turns";
                EXPECT_LT(hog->GetAxialSpeed(), 2.5f);
            }
            if (state == SeaHog::SwimmingBack) {
                EXPECT_NEAR(float(frames) * 0.01f - turnStart, 0.8f, 0.015f);
                EXPECT_NEAR(hog->GetHeading(), hog->GetAxisAngle() + 180.0f, 0.5f) << "its back to the avatar";
            }
            if (state == SeaHog::ReEntering) {
                EXPECT_LT(hog->GetTravel(), 1.0f);
            }
            states.push_back(state);
        }
        // Always on its axis.
        const Vector2 d = hog->GetPosition() - hog->GetHome();
        ASSERT_NEAR(d.x, 0.0f, 1e-5f);
        ASSERT_LE(d.y, 1e-5f);
    }
    const std::vector<int32_t> expected = {SeaHog::Launching,     SeaHog::ShotOut,      SeaHog::TurningRound,
                                           SeaHog::SwimmingBack,  SeaHog::ReEntering,   SeaHog::InBarrel};
    EXPECT_EQ(states, expected);
    EXPECT_GT(farthest, hog->GetReach()) << "it drifts on while it turns";
    EXPECT_LT(farthest, hog->GetReach() + 2.0f);
    EXPECT_EQ(hog->GetPosition(), hog->GetHome());
    EXPECT_FLOAT_EQ(hog->GetTravel(), 0.0f);
    EXPECT_NEAR(std::remainder(hog->GetHeading() - hog->GetAxisAngle(), 360.0f), 0.0f, 0.01f) << "facing out again";
    EXPECT_EQ(hog->GetCannon()->GetPosition(), hog->GetHome());
}

// In the barrel its touch costs nothing; out of it, it hurts; only with its back turned does the
// avatar's ring convert it, and the empty cannon stays behind.
TEST_F(SeaHogTest, HarmlessInTheBarrelAndConvertedOnlyWithItsBackTurned)
{
    test.Start();
    RingFriends(8);
    auto* hog = test.Add<SeaHog>({0.0f, 0.0f}, "hog");
    ASSERT_GT(avatar().GetOrbitRadius(), hog->GetRadius());
    const int friends = avatar().GetTrain().GetFriendCount();
    EXPECT_FALSE(hog->IsWeakerThanAvatar(avatar()));
    EXPECT_FALSE(hog->CanBeFought());
    hog->HurtAvatar(avatar());
    EXPECT_EQ(avatar().GetTrain().GetFriendCount(), friends) << "harmless in the barrel";
    // The avatar sits on the muzzle a while: nothing happens to either.
    avatar().SetPosition(hog->GetHome());
    test.Run(50);
    EXPECT_FALSE(hog->IsFriend());
    EXPECT_EQ(hog->GetHogState(), SeaHog::InBarrel);
    EXPECT_EQ(avatar().GetTrain().GetFriendCount(), friends);

    ASSERT_TRUE(CrossUntilFired(*hog, -4.0f, -2.0f));
    std::set<int32_t> weakerIn, foughtIn;
    SeaHogCannon* cannon = hog->GetCannon();
    ASSERT_NE(cannon, nullptr);
    while (hog->GetHogState() != SeaHog::SwimmingBack) {
        if (hog->IsWeakerThanAvatar(avatar()))
            weakerIn.insert(hog->GetHogState());
        if (hog->CanBeFought())
            foughtIn.insert(hog->GetHogState());
        test.Frame();
    }
    EXPECT_EQ(weakerIn, (std::set<int32_t>{SeaHog::TurningRound}));
    EXPECT_EQ(foughtIn, (std::set<int32_t>{SeaHog::TurningRound}));
    EXPECT_TRUE(hog->IsWeakerThanAvatar(avatar()));

    // Touched with its back turned, it joins; the cannon stays, empty.
    avatar().SetPosition(hog->GetPosition() + Vector2(0.3f, 0.0f));
    test.Frame();
    ASSERT_TRUE(hog->IsFriend());
    EXPECT_EQ(hog->GetHogState(), SeaHog::FriendState);
    EXPECT_EQ(hog->GetCannon(), nullptr);
    EXPECT_TRUE(cannon->IsInLevel());
    EXPECT_EQ(cannon->GetOwner(), nullptr);
    test.Run(100);
    EXPECT_TRUE(cannon->IsInLevel());
}

TEST_F(SeaHogTest, OutOfTheBarrelItHurts)
{
    test.Start();
    auto* hog = test.Add<SeaHog>({0.0f, 0.0f}, "hog");
    for (int i = 0; i < 3; ++i)
        avatar().AttachFriend(test.Add<Stem>({-19.0f - 0.3f * float(i), -2.0f}, "friend" + std::to_string(i)));
    ASSERT_TRUE(CrossUntilFired(*hog, -4.0f, -2.0f));
    const int friends = avatar().GetTrain().GetFriendCount();
    hog->HurtAvatar(avatar());
    EXPECT_EQ(avatar().GetTrain().GetFriendCount(), friends - 1);
}

// Removing either one clears the other's pointer to it.
TEST_F(SeaHogTest, TheHogAndItsCannonForgetEachOther)
{
    test.Start();
    auto* hog = test.Add<SeaHog>({0.0f, 0.0f}, "hog");
    SeaHogCannon* cannon = hog->GetCannon();
    ASSERT_NE(cannon, nullptr);
    EXPECT_EQ(cannon->GetOwner(), hog);
    hog->Remove();
    test.Frame();
    EXPECT_EQ(cannon->GetOwner(), nullptr);
    test.Run(10);

    auto* other = test.Add<SeaHog>({3.0f, 0.0f}, "other");
    other->GetCannon()->Remove();
    test.Frame();
    EXPECT_EQ(other->GetCannon(), nullptr);
    // Without its cannon it stays in, even on time, and draws itself.
    EXPECT_FALSE(CrossUntilFired(*other, -1.0f, -2.0f));
    test.Run(10);
}

// Speeds in the file that would hang the estimate or let the hog drift off: it never fires with
// no attack velocity, and it comes back at the default speed with no return velocity.
TEST_F(SeaHogTest, ZeroSpeedsInTheLevelFileNeitherHangNorDrift)
{
    test.FileObject("SeaHog", "\t\tPosition [ 0.00000 0.00000 ]\n\t\tName \"still\"\n\t\tAttackVelocity 0.00000\n");
    test.FileObject("SeaHog", "\t\tPosition [ 6.00000 0.00000 ]\n\t\tName \"stuck\"\n\t\tReturnVelocity 0.00000\n"
                              "\t\tAttackDistance 100000000.00000\n");
    test.FileObject("SeaHog", "\t\tPosition [ 12.00000 0.00000 ]\n\t\tName \"drifter\"\n\t\tReturnVelocity -2.00000\n");
    GameTest::LogRecorder log;
    Level& level = test.Start();
    EXPECT_NE(log.Text().find("Sea hog \"still\" in Levels/Test.vql: AttackVelocity 0 is not positive; it never fires"),
              std::string::npos)
        << log.Text();
    EXPECT_NE(log.Text().find("Sea hog \"drifter\" in Levels/Test.vql: ReturnVelocity -2 is not positive, using 1"),
              std::string::npos)
        << log.Text();
    auto* still = dynamic_cast<SeaHog*>(level.FindObject("still"));
    auto* stuck = dynamic_cast<SeaHog*>(level.FindObject("stuck"));
    auto* drifter = dynamic_cast<SeaHog*>(level.FindObject("drifter"));
    ASSERT_TRUE(still && stuck && drifter);
    EXPECT_FLOAT_EQ(still->GetReach(), 0.0f);
    // The file's distance is taken at the key's limit, a million units.
    EXPECT_GE(stuck->GetReach(), 1.0e6f);
    EXPECT_FLOAT_EQ(drifter->GetReturnVelocity(), 1.0f);
    EXPECT_FALSE(CrossUntilFired(*still, -2.0f * HogTime(2.0f) - 0.5f, -2.0f));

    ASSERT_TRUE(CrossUntilFired(*drifter, 12.0f - 2.0f * HogTime(2.0f) - 0.5f, -2.0f));
    int frames = 0;
    while (drifter->GetHogState() != SeaHog::InBarrel && frames < 3000) {
        test.Frame();
        ++frames;
        ASSERT_LT(drifter->GetTravel(), 7.0f);
    }
    EXPECT_EQ(drifter->GetHogState(), SeaHog::InBarrel) << "back home";
}

// Saved, read and saved again, a level with a hog in each state is the same; bad states are refused.
TEST_F(SeaHogTest, CheckpointKeepsEveryStateOfTheHogAndItsCannon)
{
    test.Start();
    auto* hog = test.Add<SeaHog>({0.0f, 0.0f}, "hog");
    auto check = [&](const char* what) {
        SCOPED_TRACE(what);
        const std::string text = Save(*test.level);
        std::string error;
        std::unique_ptr<Level> restored = Load(text, error);
        ASSERT_NE(restored, nullptr) << error;
        EXPECT_EQ(Save(*restored), text);
        auto* back = dynamic_cast<SeaHog*>(restored->FindObject("hog"));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->GetHogState(), hog->GetHogState());
        EXPECT_NEAR(back->GetTravel(), hog->GetTravel(), 1e-4f);
        if (hog->GetCannon()) {
            ASSERT_NE(back->GetCannon(), nullptr);
            EXPECT_EQ(back->GetCannon()->GetOwner(), back);
        }
        for (int i = 0; i < 30; ++i)
            restored->Update(10);
    };
    check("in the barrel");
    ASSERT_TRUE(CrossUntilFired(*hog, -4.0f, -2.0f));
    std::set<int32_t> seen{SeaHog::InBarrel};
    for (int i = 0; i < 2000 && seen.size() < 6; ++i) {
        test.Frame();
        if (seen.insert(hog->GetHogState()).second)
            check(("state " + std::to_string(hog->GetHogState())).c_str());
    }
    EXPECT_EQ(seen.size(), 6u);
    hog->BecomeFriend(0, nullptr, -1.0f);
    check("friend");

    const std::string text = Save(*test.level);
    // The friend hog: no cannon (-1), its state 0, its axis.
    const size_t at = text.find("\tfld -1\n\tfld 0\n\tfld -90.00000\n");
    ASSERT_NE(at, std::string::npos) << text;
    for (const char* state : {"7", "-1", "3"}) {
        std::string bad = text;
        bad.replace(at, 15, std::string("\tfld -1\n\tfld ") + state + "\n");
        std::string error;
        EXPECT_EQ(Load(bad, error), nullptr) << state;
        EXPECT_NE(error.find(std::string("a sea hog in state ") + state), std::string::npos) << error;
    }
}

} // namespace SeaHogTests
