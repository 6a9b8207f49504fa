// The bubble maker and its projectile: inflating, aiming at an avatar in sight and in range,
// shooting within 15 degrees and pausing, no shot while frozen solid; the projectile's slowing
// flight through walls, its single hit on the avatar, and its checkpoint.

#include "Support/TestLevel.h"

#include "src/Common/GameVariables.h"
#include "src/Game/Avatar.h"
#include "src/Game/LevelCheckpoint.h"
#include "src/Game/Objects/Creatures/BubbleMaker.h"
#include "src/Game/Objects/Creatures/Stem.h"
#include "src/Game/Objects/Props/BubbleProjectile.h"

#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/MemoryStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>

namespace BubbleMakerTests {

using GameTest::TestLevel;
using Qel::Vector2;

std::string Save(Level& level)
{
    Qel::MemoryStream stream(0, Qel::MemoryStream::AutoResize);
    WriteLevelCheckpoint(level, stream);
    return std::string(reinterpret_cast<const char*>(stream.GetData()), size_t(stream.GetSize()));
}

void MakerVariables()
{
    g_vars.CreatureActivateDistance = 50.0f;
    g_vars.GenericMaxSpeed = 0.0f; // they keep their place and only turn
    g_vars.GenericAttackAcceleration = 6.0f;
    g_vars.BubbleMakerAttackRadius = 4.0f;
    g_vars.BubbleMakerTimeBetweenShots = 2.5f;
    g_vars.BubbleMakerProjectileStartVelocity = 3.0f;
    g_vars.BubbleMakerProjectileLifeTime = 3.0f;
}

// The projectiles of the level.
std::vector<BubbleProjectile*> Shots(Level& level)
{
    std::vector<BubbleProjectile*> shots;
    for (const auto& entry : level.GetObjects())
        if (auto* shot = dynamic_cast<BubbleProjectile*>(entry.item))
            shots.push_back(shot);
    return shots;
}

// The avatar at the origin; the bubble maker to its right.
class BubbleMakerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MakerVariables();
        test.PlaceAvatar({0, 0});
        test.Start();
    }
    BubbleMaker* AddMaker(const Vector2& at, float heading)
    {
        auto* maker = test.Add<BubbleMaker>(at, "maker");
        maker->SetHeading(heading);
        return maker;
    }
    TestLevel test;
};

TEST_F(BubbleMakerTest, InflatesThenAimsAtAnAvatarInSightAndInRange)
{
    const struct {
        const char* what;
        Vector2 at;
        bool hidden;
        bool inSight;
        bool aims;
    } cases[] = {
        {"in range", {3, 0}, false, true, true},
        // The avatar's body radius and 4 units.
        {"out of range", {4.3f, 0}, false, true, false},
        {"hidden from enemies", {3, 0}, true, true, false},
        {"out of sight", {3, 0}, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BubbleMaker* maker = AddMaker(c.at, 90.0f);
        test.Avatar().SetTemporaryInvincibility(c.hidden ? 100.0f : -1.0f);
        // Activated in its first frame, it inflates once 0.1 s have run down.
        int frames = 0;
        while (maker->GetShotTimer() > 0.0f && frames < 20) {
            test.Frame();
            ++frames;
        }
        EXPECT_GE(frames, 11);
        EXPECT_LE(frames, 12);
        EXPECT_EQ(maker->GetScene()->GetFrame(), 21) << "\"Inflate\"";
        EXPECT_EQ(maker->GetSteeringState(), GenericCreature::Free);
        for (int i = 0; i < 60; ++i) {
            maker->SetSummonable(c.inSight);
            test.Frame();
        }
        EXPECT_EQ(maker->GetSteeringState() != GenericCreature::Free, c.aims);
        maker->Remove();
        test.Frame();
    }
}

TEST_F(BubbleMakerTest, ShootsWithin15DegreesThenPausesAndSwimsOn)
{
    // Facing down, the avatar to its left: it turns before it shoots.
    BubbleMaker* maker = AddMaker({3, 0}, 90.0f);
    float headingAtShot = 0.0f;
    int frames = 0;
    while (Shots(*test.level).empty() && frames < 300) {
        headingAtShot = maker->GetHeading();
        test.Frame();
        ++frames;
    }
    const std::vector<BubbleProjectile*> shots = Shots(*test.level);
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_GT(frames, 20) << "it inflated and turned first";
    EXPECT_TRUE(maker->HasFired());
    EXPECT_EQ(maker->GetSteeringState(), GenericCreature::Still);
    EXPECT_FLOAT_EQ(maker->GetShotTimer(), 0.5f);
    // The shot flies along the maker's heading at the start speed, sized like the maker.
    const Vector2 v = shots[0]->GetVelocity();
    EXPECT_NEAR(v.GetLength(), 3.0f, 1e-4f);
    const float degrees = std::atan2(v.y, v.x) * 180.0f / std::numbers::pi_v<float>;
    EXPECT_LT(std::fabs(std::remainder(degrees - 180.0f, 360.0f)), 15.0f);
    EXPECT_LT(std::fabs(std::remainder(headingAtShot - 180.0f, 360.0f)), 15.0f + 3.0f);
    EXPECT_FLOAT_EQ(shots[0]->GetScale(), 0.37f / 0.41f);
    // "Go" plays 0.25 s, then 0.5 s of pause: free again with the time between shots to wait.
    frames = 0;
    while (maker->GetSteeringState() == GenericCreature::Still && frames < 200) {
        test.Frame();
        ++frames;
    }
    EXPECT_NEAR(frames, 75, 2);
    EXPECT_EQ(maker->GetSteeringState(), GenericCreature::Free);
    EXPECT_FLOAT_EQ(maker->GetShotTimer(), 2.5f);
}

TEST_F(BubbleMakerTest, FrozenSolidItAimsButDoesNotShoot)
{
    for (const int kind : {Creature::FrozenFull, Creature::FrozenSticky}) {
        SCOPED_TRACE(kind);
        BubbleMaker* maker = AddMaker({3, 0}, 180.0f);
        maker->SetShotTimer(0.0f);
        maker->Freeze(0.5f, 10.0f, kind);
        ASSERT_TRUE(maker->IsFrozen());
        maker->SetSteeringState(GenericCreature::Aiming);
        test.Run(20);
        EXPECT_EQ(Shots(*test.level).empty(), kind == Creature::FrozenFull);
        EXPECT_EQ(maker->HasFired(), kind != Creature::FrozenFull);
        maker->Remove();
        for (BubbleProjectile* shot : Shots(*test.level))
            shot->Remove();
        test.Frame();
    }
}

TEST(BubbleProjectileSpeedTest, SlowsWithAgeAndStandsStillWithoutALifetime)
{
    TestLevel test;
    g_vars.BubbleMakerProjectileLifeTime = 3.0f;
    EXPECT_FLOAT_EQ(BubbleProjectile::SpeedFactor(3.0f), 1.0f);
    EXPECT_NEAR(BubbleProjectile::SpeedFactor(1.5f), 0.8055f, 1e-3f) << "about 81 % at half its life";
    EXPECT_FLOAT_EQ(BubbleProjectile::SpeedFactor(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(BubbleProjectile::SpeedFactor(5.0f), 1.0f);
    // Restored with life left under a lifetime of 0: it does not move (no division by 0).
    g_vars.BubbleMakerProjectileLifeTime = 0.0f;
    EXPECT_EQ(BubbleProjectile::SpeedFactor(1.0f), 0.0f);
}

// The wall's tile pieces take a graphics device.
TEST(BubbleProjectileGlTest, PassesWallsHitsTheAvatarOnceAndIsNotSavedOncePopped)
{
    TestLevel test(TestLevel::WithDevice);
    MakerVariables();
    g_vars.FriendRoamSpeed = 0.5f;
    g_vars.EnemyHitForces = {1.0f};
    g_vars.FriendLostPanicTimeMin = 1.0f;
    g_vars.FriendLostPanicTimeMax = 2.0f;
    g_vars.FriendLostPanicSpeed = 1.0f;
    // A wall from top to bottom at x = 3.
    test.Corners({"..#....", "..#....", "..#....", "..#....", "..#....", "..#...."});
    test.PlaceAvatar({6, 3.5f});
    test.Start();
    auto* stem1 = test.Add<Stem>({5.6f, 3.5f}, "stem1");
    auto* stem2 = test.Add<Stem>({5.3f, 3.5f}, "stem2");
    test.Avatar().AttachFriend(stem1);
    test.Avatar().AttachFriend(stem2);
    ASSERT_EQ(test.Avatar().GetTrain().GetFriendCount(), 2);

    auto* shot = test.Add<BubbleProjectile>({1, 3.5f}, "shot");
    shot->SetVelocity({4, 0});
    ASSERT_NE(Save(*test.level).find("\"BubbleProjectile\" {"), std::string::npos);
    int frames = 0;
    while (!shot->IsPopped() && frames < 300) {
        test.Frame();
        ++frames;
    }
    ASSERT_TRUE(shot->IsPopped());
    EXPECT_GT(shot->GetPosition().x, 3.5f) << "through the wall";
    EXPECT_EQ(shot->GetScene().GetFrame(), 31) << "\"Kill\"";
    EXPECT_EQ(test.Avatar().GetTrain().GetFriendCount(), 1) << "one hit";
    EXPECT_EQ(Save(*test.level).find("\"BubbleProjectile\" {"), std::string::npos);
    // It lingers on the avatar while it bursts, and hits no more.
    shot->SetPosition(test.Avatar().GetPosition());
    test.Run(5);
    EXPECT_EQ(test.Avatar().GetTrain().GetFriendCount(), 1);
    test.Run(100);
    EXPECT_EQ(test.level->FindObject("shot"), nullptr) << "gone after its burst";
}

TEST(BubbleProjectileTest, AtTheEndOfItsLifeItShrinksAwayAndACheckpointKeepsItsFlight)
{
    TestLevel test;
    MakerVariables();
    test.PlaceAvatar({0, 0});
    test.Start();
    auto* shot = test.Add<BubbleProjectile>({5, 5}, "shot");
    shot->SetVelocity({0, 1});
    shot->SetScale(0.5f);
    shot->SetLifetime(1.5f);
    test.Frame();
    EXPECT_NEAR(shot->GetPosition().y, 5.0f + 0.01f * BubbleProjectile::SpeedFactor(1.49f), 1e-5f);

    const std::string text = Save(*test.level);
    Qel::MemoryStream in(text.data(), int32_t(text.size()), 0);
    std::string error;
    std::unique_ptr<Level> restored = ReadLevelCheckpoint(in, error);
    ASSERT_NE(restored, nullptr) << error;
    auto* back = dynamic_cast<BubbleProjectile*>(restored->FindObject("shot"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetVelocity(), Vector2(0, 1));
    EXPECT_FLOAT_EQ(back->GetLifetime(), shot->GetLifetime());
    EXPECT_FLOAT_EQ(back->GetScale(), 0.5f);
    EXPECT_EQ(Save(*restored), text);

    test.Run(149);
    EXPECT_FALSE(shot->IsPopped());
    test.Run(2);
    EXPECT_TRUE(shot->IsPopped());
    EXPECT_EQ(shot->GetScene().GetFrame(), 21) << "\"DeadOld\"";
}

} // namespace BubbleMakerTests
