// The tank fish: the ring it keeps round the avatar, where it aims from, the charge that hits the
// avatar and backs off, walls and big creatures that stun it, small ones it converts on the way,
// when the avatar can take it, the charge that meets nothing, and its checkpoint.

#include "Support/TestLevel.h"

#include "src/Common/GameUtils.h"
#include "src/Common/GameVariables.h"
#include "src/Game/Avatar.h"
#include "src/Game/DefaultBoxBlocker.h"
#include "src/Game/LevelCheckpoint.h"
#include "src/Game/Objects/Creatures/Stem.h"
#include "src/Game/Objects/Creatures/TankFish.h"

#include "QelEngine/Common/MemoryStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace TankFishTests {

using GameTest::TestLevel;
using Qel::Vector2;

// Open water from (2, 2) to (30, 16) inside a frame of rock.
const std::vector<std::string> kCave = {
    "##############################",
    "#............................#",
    "#............................#",
    "#............................#",
    "#............................#",
    "#............................#",
    "#............................#",
    "#............................#",
    "#............................#",
    "#............................#",
    "#............................#",
    "#............................#",
    "#............................#",
    "#............................#",
    "#............................#",
    "##############################",
};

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

// Friends and the tile pieces' hit tests need the graphics device: the suite runs on it.
class TankFishGlTest : public ::testing::Test {
protected:
    // A fresh harness with the tank fish's tuning, on the cave unless told otherwise; the avatar
    // at the position.
    Level& Make(const Vector2& avatar, bool cave = true)
    {
        harness.reset();
        harness.emplace(TestLevel::WithDevice);
        g_vars.CreatureActivateDistance = 50.0f;
        g_vars.EnemyHitForces = {1.0f};
        g_vars.FriendRoamSpeed = 0.5f;
        g_vars.ConvertEnemyImpulse = 1.0f;
        g_vars.TankAttackSpeed = 6.0f;
        g_vars.TankDefaultMaxSpeed = 1.5f;
        g_vars.TankAttackPunchFactor = 2.0f;
        g_vars.TankStunningTime = 2.0f;
        g_vars.TankTimeBetweenAttacks = 2.5f;
        if (cave)
            harness->Corners(kCave);
        harness->PlaceAvatar(avatar);
        return harness->Start();
    }

    TestLevel& test() { return *harness; }
    Avatar& avatar() { return test().Avatar(); }
    float Ring() { return avatar().GetOrbitRadius(); }
    float DistanceToAvatar(const TankFish& tank) { return (tank.GetPosition() - avatar().GetPosition()).GetLength(); }

    bool RunUntil(const std::function<bool()>& done, int limit = 1000)
    {
        for (int i = 0; i < limit; ++i) {
            if (done())
                return true;
            test().Frame();
        }
        return done();
    }

    // Friends in the avatar's ring.
    void RingFriends(int count)
    {
        for (int i = 0; i < count; ++i)
            avatar().AttachFriend(test().Add<Stem>(avatar().GetPosition() + Vector2(0.3f * float(i), 0.5f),
                                                   "friend" + std::to_string(i)));
        avatar().GetTrain().SetOrbitMode(true);
    }

    // An enemy of that radius that does nothing of its own.
    GameTest::TestCreature* Obstacle(const Vector2& at, float radius, const std::string& name)
    {
        auto* creature = new GameTest::TestCreature;
        creature->SetPosition(at);
        creature->SetName(name);
        creature->SetRadius(radius);
        test().level->AddObject(creature);
        return creature;
    }

    std::optional<TestLevel> harness;
};

// Inside the ring the spring pushes it out to R + 2, without aiming on the way.
TEST_F(TankFishGlTest, TheRingSpringHoldsItAtTwoPastTheOrbitRadius)
{
    Make({16.0f, 9.0f});
    auto* tank = test().Add<TankFish>({17.0f, 9.0f}, "tank");
    const float ring = Ring() + TankFish::RingDistance;
    float last = DistanceToAvatar(*tank);
    int frames = 0;
    while (DistanceToAvatar(*tank) < ring - 0.02f && frames < 500) {
        test().Frame();
        ++frames;
        EXPECT_EQ(tank->GetTankState(), TankFish::Keeping);
        EXPECT_GE(DistanceToAvatar(*tank), last - 1e-4f) << "outwards all the way";
        last = DistanceToAvatar(*tank);
    }
    EXPECT_LT(frames, 500);
    // Damped, it settles on the ring (aiming once it swings into the band).
    test().Run(20);
    EXPECT_NEAR(DistanceToAvatar(*tank), ring, 0.3f);
}

// It aims only with the avatar in the band R + 2 .. R + 3.5, its charge cooled down and no wall
// touching it.
TEST_F(TankFishGlTest, ItAimsOnlyFromTheBandAndOffTheWalls)
{
    struct Case {
        const char* what;
        Vector2 avatar;
        Vector2 tank; // from the avatar, in units past the orbit radius along x
        bool aims;
    };
    const Case cases[] = {
        {"inside the ring", {16.0f, 9.0f}, {1.9f, 0.0f}, false},
        {"in the band", {16.0f, 9.0f}, {2.5f, 0.0f}, true},
        {"in the band, above", {16.0f, 9.0f}, {0.0f, -3.0f}, true},
        {"beyond the band", {16.0f, 9.0f}, {3.6f, 0.0f}, false},
        {"in the band, against the floor", {16.0f, 12.5f}, {0.0f, 2.6f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Make(c.avatar);
        const float r = Ring();
        const Vector2 d(c.tank.x == 0.0f ? 0.0f : c.tank.x + r, c.tank.y == 0.0f ? 0.0f : c.tank.y + r * Sign(c.tank.y));
        auto* tank = test().Add<TankFish>(c.avatar + d, "tank");
        test().Run(2); // activated, then its first step
        EXPECT_EQ(tank->GetTankState(), c.aims ? TankFish::Aiming : TankFish::Keeping);
    }
}

// The charge hits the avatar with the punch factor; the tank fish backs off without being stunned
// and does not aim again before its cool-down is over.
TEST_F(TankFishGlTest, AChargeHitsTheAvatarHardAndBacksOff)
{
    Make({10.0f, 9.0f});
    for (int i = 0; i < 3; ++i)
        avatar().AttachFriend(test().Add<Stem>({9.0f - 0.3f * float(i), 9.0f}, "friend" + std::to_string(i)));
    auto* tank = test().Add<TankFish>({10.0f + Ring() + 2.6f, 9.0f}, "tank");
    ASSERT_TRUE(RunUntil([&] { return tank->GetTankState() == TankFish::Charging; }));
    EXPECT_NEAR(tank->GetSteeringVelocity().GetLength(), 6.0f, 0.3f);
    const int friends = avatar().GetTrain().GetFriendCount();
    ASSERT_TRUE(RunUntil([&] { return tank->GetTankState() != TankFish::Charging; }, 300));
    EXPECT_EQ(tank->GetTankState(), TankFish::Recovering) << "backs off, not stunned";
    EXPECT_EQ(avatar().GetTrain().GetFriendCount(), friends - 1);
    // Knocked back at the punch factor (the hit force list gives 1).
    EXPECT_NEAR(avatar().GetVelocity().GetLength(), g_vars.TankAttackPunchFactor, 0.4f);
    EXPECT_FLOAT_EQ(tank->GetChargeCooldown(), g_vars.TankTimeBetweenAttacks - 0.0f);
    const Vector2 away = tank->GetPosition() - avatar().GetPosition();
    EXPECT_GE(tank->GetSteeringVelocity().Dot(away), 0.0f) << "no speed left towards the avatar";

    // No new aim before the cool-down ends.
    int frames = 0;
    while (tank->GetTankState() != TankFish::Aiming && frames < 1000) {
        test().Frame();
        ++frames;
    }
    EXPECT_GE(float(frames) * 0.01f, g_vars.TankTimeBetweenAttacks - 0.02f);
}

// A wall stuns it; stunned, and only then, the avatar with a ring is stronger and converts it.
TEST_F(TankFishGlTest, AWallStunsItAndOnlyThenTheRingTakesIt)
{
    Make({8.0f, 9.0f});
    RingFriends(8);
    test().Run(100);
    auto* tank = test().Add<TankFish>({8.0f + Ring() + 2.6f, 9.0f}, "tank");
    std::set<int32_t> weakerIn;
    ASSERT_TRUE(RunUntil([&] {
        if (tank->IsWeakerThanAvatar(avatar()))
            weakerIn.insert(tank->GetTankState());
        return tank->GetTankState() == TankFish::Charging;
    }));
    // The avatar slips off the line: the charge goes on into the wall at x = 2.
    avatar().SetPosition({8.0f, 4.0f});
    ASSERT_TRUE(RunUntil([&] { return tank->GetTankState() != TankFish::Charging; }, 300));
    EXPECT_EQ(tank->GetTankState(), TankFish::Stunned);
    EXPECT_LT(tank->GetPosition().x, 3.0f);
    EXPECT_GT(tank->GetSteeringVelocity().x, 0.0f) << "it rebounds off the wall";
    EXPECT_TRUE(weakerIn.empty());
    EXPECT_TRUE(tank->IsWeakerThanAvatar(avatar()));
    EXPECT_TRUE(tank->CanBeFought());

    avatar().SetPosition(tank->GetPosition() + Vector2(0.4f, 0.0f));
    test().Frame();
    EXPECT_TRUE(tank->IsFriend());
    EXPECT_EQ(tank->GetTankState(), TankFish::FriendState);
    test().Run(50);
}

TEST_F(TankFishGlTest, StunnedWithoutARingItIsStillStronger)
{
    Make({8.0f, 9.0f});
    auto* tank = test().Add<TankFish>({8.0f + Ring() + 2.6f, 9.0f}, "tank");
    ASSERT_TRUE(RunUntil([&] { return tank->GetTankState() == TankFish::Charging; }));
    avatar().SetPosition({8.0f, 4.0f});
    ASSERT_TRUE(RunUntil([&] { return tank->GetTankState() == TankFish::Stunned; }, 300));
    EXPECT_FALSE(tank->IsWeakerThanAvatar(avatar()));
}

// A smaller creature in the charge's way is converted and knocked aside while the charge goes on;
// one of 0.95 of its radius or more stops it.
TEST_F(TankFishGlTest, SmallCreaturesAreConvertedOnTheWayAndBigOnesStopIt)
{
    struct Case {
        const char* what;
        float share;
        bool stops;
    };
    const Case cases[] = {{"small", 0.6f, false}, {"just too small", 0.94f, false}, {"big", 0.95f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Make({6.0f, 9.0f});
        auto* tank = test().Add<TankFish>({6.0f + Ring() + 2.6f, 9.0f}, "tank");
        ASSERT_TRUE(RunUntil([&] { return tank->GetTankState() == TankFish::Charging; }));
        avatar().SetPosition({6.0f, 4.0f});
        auto* creature = Obstacle(tank->GetPosition() + Vector2(-1.2f, 0.0f), c.share * tank->GetRadius(), "obstacle");
        ASSERT_TRUE(RunUntil([&] { return creature->IsFriend() || tank->GetTankState() != TankFish::Charging; }, 100));
        if (c.stops) {
            EXPECT_EQ(tank->GetTankState(), TankFish::Stunned);
            EXPECT_FALSE(creature->IsFriend());
            EXPECT_GE(creature->GetAttackCooldown(), 0.29f);
        } else {
            EXPECT_TRUE(creature->IsFriend());
            EXPECT_EQ(tank->GetTankState(), TankFish::Charging) << "the charge goes on";
            EXPECT_LT(tank->GetSteeringVelocity().x, -1.0f);
        }
    }
}

// In open water with nothing in the way, the charge ends after 5 s, no top speed holding it back.
TEST_F(TankFishGlTest, AChargeThatMeetsNothingEndsAfterFiveSeconds)
{
    Make({0.0f, 0.0f}, false);
    auto* tank = test().Add<TankFish>({Ring() + 2.6f, 0.0f}, "tank");
    ASSERT_TRUE(RunUntil([&] { return tank->GetTankState() == TankFish::Charging; }));
    avatar().SetPosition({0.0f, 30.0f});
    int frames = 0;
    while (tank->GetTankState() == TankFish::Charging && frames < 1000) {
        test().Frame();
        ++frames;
        if (tank->GetTankState() == TankFish::Charging) {
            ASSERT_GT(tank->GetSteeringVelocity().GetLength(), 5.0f) << "no top speed while charging";
        }
    }
    EXPECT_NEAR(float(frames) * 0.01f, TankFish::ChargeTime, 0.02f);
    EXPECT_EQ(tank->GetTankState(), TankFish::Keeping);
    test().Frame();
    EXPECT_LE(tank->GetSteeringVelocity().GetLength(), g_vars.TankDefaultMaxSpeed + 1e-4f) << "held again";
}

TEST_F(TankFishGlTest, APushCancelsTheAttack)
{
    Make({8.0f, 9.0f});
    auto* tank = test().Add<TankFish>({8.0f + Ring() + 2.6f, 9.0f}, "tank");
    ASSERT_TRUE(RunUntil([&] { return tank->GetTankState() == TankFish::Aiming; }));
    tank->ApplyImpulse(1.0f, 0.0f);
    EXPECT_EQ(tank->GetTankState(), TankFish::Recovering);
    EXPECT_EQ(tank->GetSteeringVelocity(), Vector2(0.0f, 0.0f));
    EXPECT_EQ(tank->GetVelocity(), Vector2(1.0f, 0.0f));
}

// Saved, read and saved again, the state is the same in every state; bad ones are refused.
TEST_F(TankFishGlTest, CheckpointKeepsEveryStateAndRefusesBadOnes)
{
    Make({8.0f, 9.0f});
    RingFriends(8);
    test().Run(100);
    auto* tank = test().Add<TankFish>({8.0f + Ring() + 2.6f, 9.0f}, "tank");
    auto check = [&] {
        SCOPED_TRACE(tank->GetTankState());
        const std::string text = Save(*test().level);
        std::string error;
        std::unique_ptr<Level> restored = Load(text, error);
        ASSERT_NE(restored, nullptr) << error;
        EXPECT_EQ(Save(*restored), text);
        auto* back = dynamic_cast<TankFish*>(restored->FindObject("tank"));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->GetTankState(), tank->GetTankState());
        for (int i = 0; i < 30; ++i)
            restored->Update(10);
    };
    std::set<int32_t> seen;
    auto watch = [&] {
        if (seen.insert(tank->GetTankState()).second)
            check();
    };
    watch();
    ASSERT_TRUE(RunUntil([&] {
        watch();
        return tank->GetTankState() == TankFish::Charging;
    }));
    avatar().SetPosition({8.0f, 4.0f});
    ASSERT_TRUE(RunUntil([&] {
        watch();
        return tank->GetTankState() == TankFish::Keeping && seen.count(TankFish::Recovering);
    }, 1000));
    tank->BecomeFriend(0, nullptr, -1.0f);
    watch();
    EXPECT_EQ(seen.size(), 6u);

    const std::string text = Save(*test().level);
    const std::string state = "\tfld 5\n";
    const std::string stateAndTimer =
        state + Qel::Sprintf("\tfld %.5f\n\tfld %.5f\n", double(tank->GetStateTimer()), double(tank->GetChargeCooldown()));
    const size_t at = text.find(stateAndTimer);
    ASSERT_NE(at, std::string::npos) << text;
    for (const char* bad : {"6", "-1", "2"}) {
        std::string broken = text;
        broken.replace(at, state.size(), std::string("\tfld ") + bad + "\n");
        std::string error;
        EXPECT_EQ(Load(broken, error), nullptr) << bad;
        EXPECT_NE(error.find(std::string("a tank fish in state ") + bad), std::string::npos) << error;
    }
}

// A box blocker that moves: what crushes.
class Slab : public Qel::RTTIClass<Slab, DefaultBoxBlocker> {
public:
    static constexpr std::string_view ClassName = "TankFishTests::Slab";
    bool IsPassThrough() const override { return true; }
    void GetMotion(Vector2& out) const override { out = Vector2(0.0f, 1.0f); }
};

// A blocker moving into a tank fish that lies on a floor crushes it into a friend, where it was
// at the frame's start, with the achievement.
TEST(TankFishCrushTest, ACrushingBlockerMakesAFriend)
{
    TestLevel test;
    test.Corners({"..........", "..........", "#########.", "..........", ".........."});
    test.PlaceAvatar({0.5f, 0.5f});
    test.Start();
    // The floor's boxes start at y = 2.49 and Rock rounds them by 0.25: they lift the tank fish
    // (0.5) from 1.8 to 1.74, and the slab reaching down to 1.5 pushes it back into the floor.
    auto* slab = new Slab;
    slab->SetCorners({4, 0.5f}, {6, 1.5f});
    test.level->AddObject(slab);
    auto* tank = test.Add<TankFish>({5, 1.8f}, "tank");
    test.screen.calls.clear();
    tank->DoAI(0.01f);
    EXPECT_TRUE(tank->IsFriend());
    EXPECT_EQ(tank->GetTankState(), TankFish::FriendState);
    EXPECT_NEAR(tank->GetPosition().x, 5.0f, 1e-5f);
    EXPECT_NEAR(tank->GetPosition().y, 1.8f, 1e-5f);
    EXPECT_EQ(test.screen.Calls("UnlockAchievement WallsOfJericho").size(), 1u);
}

} // namespace TankFishTests
