// Creatures with the avatar: activation, conversion by touch, the cost of a hit, bullets, what
// a creature lets go of when another object leaves, and the wander path.

#include "Support/TestLevel.h"

#include "src/Common/GameVariables.h"
#include "src/Common/TileGrid.h"
#include "src/Game/Avatar.h"
#include "src/Game/Bullet.h"
#include "src/Game/Creature.h"
#include "src/Game/FriendsHouse.h"
#include "src/Game/LevelCheckpoint.h"
#include "src/Game/Objects/Creatures/Stem.h"
#include "src/Game/SpawnEffect.h"
#include "src/Game/TileCollision.h"
#include "src/Game/WanderPath.h"

#include "QelEngine/Common/MemoryStream.h"
#include "QelEngine/Common/Random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using GameTest::TestLevel;
using Qel::Vector2;

namespace CreatureTests {

// A creature that stands still, shown as a stem; harmless when asked.
class StillCreature : public SerializableClass<StillCreature, Creature> {
public:
    static constexpr std::string_view ClassName = "CreatureTests::StillCreature";

    StillCreature() { SetScene(GetCharacter("Stem")); }

    bool harmless = false;
    // What a bullet's hit does: converts it, or bounces off at this velocity.
    bool convertedByBullets = true;
    Vector2 velocity;

    void Fields(StateIo&) {}
    void DoAI(float) override {}
    bool IsHarmless() const override { return harmless; }
    Vector2 GetVelocity() const override { return velocity; }
    bool OnTailHit() override
    {
        if (convertedByBullets)
            BecomeFriend(0, nullptr, -1.0f);
        return convertedByBullets;
    }
};

void CreatureVariables()
{
    g_vars.CreatureActivateDistance = 6.0f;
    g_vars.FriendRoamSpeed = 0.5f;
    g_vars.EnemyHitForces = {1.0f};
    g_vars.TimeBetweenConsequentEnemyHits = 0.5f;
    g_vars.FriendLostPanicTimeMin = 1.0f;
    g_vars.FriendLostPanicTimeMax = 2.0f;
    g_vars.FriendLostPanicSpeed = 1.0f;
    g_vars.FriendConvertedFromEnemyPanicTime = 1.0f;
    g_vars.FriendConvertedFromEnemyPanicSpeed = 2.0f;
    g_vars.ConvertEnemyImpulse = 1.0f;
    g_vars.ConvertEnemyBounceFactor = 1.0f;
    g_vars.MaxChainAttackDist = 3.0f;
    g_vars.BringFriendScore = 100;
    g_vars.PelamiraSpeed = 2.0f;
    g_vars.Inertia = 10.0f;
    g_vars.PelamiraRushSpeedThreshold = 100.0f;
    g_vars.LosingFriendsSpeed = 100.0f;
}

// An open level (no tile grid) with the avatar at the origin.
class CreatureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CreatureVariables();
        test.PlaceAvatar({0, 0});
        test.Start();
    }
    Avatar& avatar() { return test.Avatar(); }
    Level& level() { return *test.level; }
    TestLevel test;
};

TEST_F(CreatureTest, TouchConvertsAWeakerEnemyAndAStrongerOneHitsTheAvatar)
{
    enum Outcome { Converted, AvatarHit, Nothing };
    struct Case {
        const char* what;
        bool orbitMode;
        float radius;
        float distance;
        float cooldown;
        bool harmless;
        Outcome outcome;
    };
    // The avatar's body radius is 0.23: a weaker creature is touched within 0.23 + its radius.
    const Case cases[] = {
        {"weaker and touching", true, 0.15f, 0.3f, 0, false, Converted},
        {"weaker, exactly at the contact distance", true, 0.15f, 0.23f + 0.15f, 0, false, Nothing},
        {"as large as the ring is not weaker", true, 0.23f, 0.3f, 0, false, AvatarHit},
        {"without orbit mode nothing is weaker", false, 0.1f, 0.3f, 0, false, AvatarHit},
        {"weaker but cooling down", true, 0.15f, 0.3f, 1.0f, false, Nothing},
        {"stronger but cooling down", false, 0.3f, 0.3f, 1.0f, false, Nothing},
        {"harmless", false, 0.3f, 0.3f, 0, true, Nothing},
        {"out of reach", false, 0.3f, 0.6f, 0, false, Nothing},
    };
    for (const Case& c : cases) {
        TestLevel one;
        CreatureVariables();
        one.PlaceAvatar({0, 0});
        Level& level = one.Start();
        one.Avatar().GetTrain().SetOrbitMode(c.orbitMode);
        auto* creature = new StillCreature;
        creature->SetRadius(c.radius);
        creature->SetPosition({c.distance, 0});
        creature->SetAttackCooldown(c.cooldown);
        creature->harmless = c.harmless;
        level.AddObject(creature);
        one.Frame();
        const Outcome outcome = creature->IsFriend() ? Converted : one.Avatar().IsDead() ? AvatarHit : Nothing;
        EXPECT_EQ(outcome, c.outcome) << c.what;
        EXPECT_EQ(level.GetHelperState()[HelperState::ConvertedByTouch], c.outcome == Converted ? 1 : 0) << c.what;
        if (c.outcome == Converted) {
            // Converted: in the friend list, sized as a friend, its radius at spawn kept.
            EXPECT_EQ(level.GetFriends().IndexOf(creature), 0) << c.what;
            EXPECT_TRUE(level.GetEnemies().IsEmpty()) << c.what;
            EXPECT_FLOAT_EQ(creature->GetRadius(), 0.16f) << c.what;
            EXPECT_FLOAT_EQ(creature->GetInitialRadius(), c.radius) << c.what;
            EXPECT_TRUE(level.WasCreatureConverted()) << c.what;
            EXPECT_LT(one.Avatar().GetVelocity().x, 0.0f) << "the avatar bounces off: " << c.what;
        }
    }
}

TEST_F(CreatureTest, AnEnemyActivatesWhenTheAvatarComesNearAndWaitsBeforeHittingAgain)
{
    auto* far = test.Add<StillCreature>({7, 0}, "far");
    test.Frame();
    EXPECT_FALSE(far->IsActivated());
    EXPECT_TRUE(level().GetEnemies().IsEmpty());
    far->SetPosition({5.9f, 0});
    test.Frame();
    EXPECT_TRUE(far->IsActivated());
    EXPECT_EQ(level().GetEnemies().IndexOf(far), 0);

    // A hit costs the one friend; the enemy then pauses at least 0.3 s.
    auto* stem = test.Add<Stem>({0, 5}, "stem");
    avatar().AttachFriend(stem);
    far->SetRadius(0.3f);
    far->SetPosition({0.4f, 0});
    test.Frame();
    EXPECT_FALSE(stem->IsInTrain());
    EXPECT_FALSE(avatar().IsDead());
    EXPECT_GE(far->GetAttackCooldown(), 0.28f);
}

TEST_F(CreatureTest, AHitCostsADefenderThenTheChainsFarEndThenTheLife)
{
    auto* enemy = test.Add<StillCreature>({5, 5}, "enemy");
    auto* defender = test.Add<Stem>({0, 3}, "defender");
    auto* first = test.Add<Stem>({0, 3}, "first");
    auto* second = test.Add<Stem>({0, 3}, "second");
    avatar().GetTrain().AddDefender(defender, {0, 0});
    avatar().AttachFriend(first);
    avatar().AttachFriend(second);

    avatar().HitByEnemy(enemy, 1.0f);
    EXPECT_EQ(avatar().GetTrain().GetDefenderCount(), 0);
    EXPECT_EQ(avatar().GetTrain().GetFriendCount(), 2);
    EXPECT_GE(defender->GetAttackCooldown(), 4.9f);

    avatar().HitByEnemy(enemy, 1.0f);
    EXPECT_FALSE(first->IsInTrain()) << "the far end of the chain goes first";
    EXPECT_TRUE(second->IsInTrain());
    EXPECT_GT(first->GetPanicTimer(), 0.0f);

    avatar().HitByEnemy(enemy, 1.0f);
    EXPECT_FALSE(second->IsInTrain());
    EXPECT_FALSE(avatar().IsDead());
    avatar().HitByEnemy(enemy, 1.0f);
    EXPECT_TRUE(avatar().IsDead());
    EXPECT_TRUE(level().IsFailed());
}

TEST_F(CreatureTest, InstantKillAndInvincibilityOverrideTheCost)
{
    auto* enemy = test.Add<StillCreature>({5, 5}, "enemy");
    auto* friendly = test.Add<Stem>({0, 3}, "friend");
    avatar().AttachFriend(friendly);

    avatar().SetTemporaryInvincibility(1.0f);
    avatar().HitByEnemy(enemy, 1.0f);
    EXPECT_TRUE(friendly->IsInTrain());
    EXPECT_EQ(avatar().GetVelocity().x, 0.0f) << "not even knocked back";
    avatar().SetTemporaryInvincibility(0.0f);

    enemy->SetInstantKill(true);
    avatar().HitByEnemy(enemy, 1.0f);
    EXPECT_TRUE(avatar().IsDead());
    EXPECT_FALSE(friendly->IsInTrain()) << "the dead avatar's friends flee";
}

TEST_F(CreatureTest, ShocksInkAndSlowsReleaseEveryFriendOnce)
{
    g_vars.ElectricEelPlayerShockTime = 1.0f;
    g_vars.SquidInkWearOffTime = 2.0f;
    g_vars.BossFreezerPlayerSlowTime = 3.0f;
    auto addFriends = [&] {
        for (int i = 0; i < 2; ++i)
            avatar().AttachFriend(test.Add<Stem>({0, 3}));
    };
    addFriends();
    avatar().ShockFrom(1, 0);
    EXPECT_EQ(avatar().GetTrain().GetFriendCount(), 0);
    EXPECT_TRUE(avatar().IsShocked());
    EXPECT_LT(avatar().GetVelocity().x, 0.0f) << "pushed away from the shock";

    addFriends();
    avatar().ApplySlow(true);
    EXPECT_EQ(avatar().GetTrain().GetFriendCount(), 0);
    addFriends();
    avatar().ApplySlow(true);
    EXPECT_EQ(avatar().GetTrain().GetFriendCount(), 2) << "a second poison only restarts the timer";
    avatar().ApplySlow(false);
    EXPECT_EQ(avatar().GetTrain().GetFriendCount(), 2) << "a freeze during poison is ignored";
    avatar().ApplyInk();
    EXPECT_EQ(avatar().GetTrain().GetFriendCount(), 0);
    EXPECT_TRUE(avatar().IsInked());
}

TEST_F(CreatureTest, BulletsConvertTheirTargetOrBounceOffIt)
{
    auto* enemy = test.Add<StillCreature>({3, 0}, "enemy");
    enemy->SetRadius(0.3f);
    auto* bullet = new Bullet;
    bullet->SetPosition({2, 0});
    bullet->SetTarget(enemy);
    level().AddObject(bullet);
    int frames = 0;
    while (bullet->GetTarget() && frames++ < 300)
        test.Frame();
    EXPECT_TRUE(enemy->IsFriend());
    EXPECT_EQ(level().GetHelperState()[HelperState::ConvertedByBullets], 1);
    EXPECT_FALSE(bullet->HasBounced());

    // A hit on a friend counts nothing more.
    auto* again = new Bullet;
    again->SetPosition({2, 0});
    again->SetTarget(enemy);
    level().AddObject(again);
    for (int i = 0; i < 300 && again->GetTarget(); ++i)
        test.Frame();
    EXPECT_EQ(level().GetHelperState()[HelperState::ConvertedByBullets], 1);

    // Bouncing: the speed loses the target's velocity along the flight, never below 0.1.
    struct Case {
        float targetVelocity;
        float speedAfter;
    };
    for (const Case c : {Case{-1.0f, 1.4f + 0.015f + 1.0f}, Case{0.5f, 1.4f + 0.015f - 0.5f}, Case{5.0f, 0.1f}}) {
        auto* tank = test.Add<StillCreature>({20, 20}, "tank");
        tank->convertedByBullets = false;
        tank->velocity = {c.targetVelocity, 0};
        tank->SetRadius(0.5f);
        // One frame from inside the target: the speed is 0.4 + 1.5 x 0.01 when it hits.
        auto* shot = new Bullet;
        shot->SetPosition({19.9f, 20});
        shot->SetTarget(tank);
        level().AddObject(shot);
        test.Frame();
        EXPECT_TRUE(shot->HasBounced());
        EXPECT_NEAR(shot->GetSpeed(), std::max(0.1f, 0.415f - c.targetVelocity), 1e-5f) << c.targetVelocity;
        EXPECT_EQ(shot->GetVelocity(), Vector2(-1, 0));
        EXPECT_FALSE(tank->IsFriend());
        tank->Remove();
        shot->Remove();
        test.Frame();
    }
}

// Every object that holds another lets go of it when it leaves the level (ASan would catch a
// late use).
TEST_F(CreatureTest, TargetsThatLeaveTheLevelAreLetGo)
{
    // A bullet whose target goes plays out and goes too.
    auto* enemy = test.Add<StillCreature>({5, 0}, "enemy");
    auto* bullet = test.Add<Bullet>({3, 0}, "bullet");
    bullet->SetTarget(enemy);
    test.Frame();
    enemy->Remove();
    test.Run(2);
    EXPECT_EQ(level().FindObject("bullet"), nullptr);

    // A friend on its way to a house that goes wanders on.
    auto* house = test.Add<FriendsHouse>({4, 4}, "house");
    house->SetCount(1);
    auto* stem = test.Add<Stem>({3, 3}, "stem");
    stem->SendToHouse(house);
    EXPECT_EQ(house->GetFriendsSent(), 1);
    house->Remove();
    test.Run(2);
    EXPECT_EQ(stem->GetTargetHouse(), nullptr);
    test.Run(50);
    EXPECT_EQ(level().FindObject("stem"), stem);

    // A friend in the train: the train and the avatar forget it.
    auto* rider = test.Add<Stem>({0, 2}, "rider");
    avatar().AttachFriend(rider);
    rider->Remove();
    test.Run(2);
    EXPECT_EQ(avatar().GetTrain().GetFriendCount(), 0);
}

// The totals behind the achievements of play are counted in the level's helper state, and an
// achievement reaches the running screen once its total passes the mark: the 101st enemy
// converted by touch or by bullets, a large enemy converted while free, the 50th and the 500th
// friend brought home.
TEST(CreatureAchievementTest, TotalsPastTheirMarkUnlockOnTheRunningScreen)
{
    enum How { Touch, Bullets, Home };
    struct Case {
        const char* what;
        How how;
        HelperState::Entry total;
        int32_t before;
        float radius;
        std::vector<std::string> unlocked;
    };
    const Case cases[] = {
        {"the 100th by touch", Touch, HelperState::ConvertedByTouch, 99, 0.15f, {}},
        {"the 101st by touch", Touch, HelperState::ConvertedByTouch, 100, 0.15f, {"UnlockAchievement The100Club"}},
        {"the 100th by bullets", Bullets, HelperState::ConvertedByBullets, 99, 0.3f, {}},
        {"the 101st by bullets", Bullets, HelperState::ConvertedByBullets, 100, 0.3f,
         {"UnlockAchievement BarrageOfBubbles"}},
        {"a large enemy", Bullets, HelperState::ConvertedByBullets, 0, 1.0f, {"UnlockAchievement LariatRoundup"}},
        {"the 49th friend home", Home, HelperState::FriendsHoused, 48, 0.15f, {}},
        {"the 50th friend home", Home, HelperState::FriendsHoused, 49, 0.15f, {"UnlockAchievement MrPopular"}},
        {"the 500th friend home", Home, HelperState::FriendsHoused, 499, 0.15f,
         {"UnlockAchievement MrPopular", "UnlockAchievement CrowdControl"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestLevel test;
        CreatureVariables();
        test.PlaceAvatar({0, 0});
        Level& level = test.Start();
        level.GetHelperState()[c.total] = c.before;
        if (c.how == Home) {
            auto* house = test.Add<FriendsHouse>({3, 3}, "house");
            house->SetCount(1);
            test.Add<Stem>({0, 4})->SendToHouse(house);
            for (int i = 0; i < 1000 && house->GetFriendsDelivered() == 0; ++i)
                test.Frame();
        } else {
            // Its size is taken when it enters the level.
            auto* enemy = new StillCreature;
            enemy->SetPosition(c.how == Touch ? Vector2(0.3f, 0) : Vector2(3, 0));
            enemy->SetRadius(c.radius);
            level.AddObject(enemy);
            if (c.how == Touch) {
                test.Avatar().GetTrain().SetOrbitMode(true);
            } else {
                auto* bullet = test.Add<Bullet>({2, 0});
                bullet->SetTarget(enemy);
            }
            for (int i = 0; i < 300 && !enemy->IsFriend(); ++i)
                test.Frame();
            ASSERT_TRUE(enemy->IsFriend());
        }
        EXPECT_EQ(level.GetHelperState()[c.total], c.before + 1);
        EXPECT_EQ(test.screen.Calls("UnlockAchievement"), c.unlocked);
    }
}

// The checkpoint keeps a creature's wandering, freeze, house and the bullets in flight: saved,
// restored and saved again it gives the same text.
TEST_F(CreatureTest, CheckpointStateReadsBackToTheSameText)
{
    g_vars.SonarMinWallHitDamageRadius = 0.1f;
    auto* enemy = test.Add<StillCreature>({3, 0}, "enemy");
    enemy->SetRadius(0.4f);
    enemy->Freeze(0.25f, 5.0f, Creature::FrozenFull);
    auto* house = test.Add<FriendsHouse>({6, 6}, "house");
    house->SetCount(3);
    auto* homing = test.Add<Stem>({2, 6}, "homing");
    homing->SendToHouse(house);
    test.Add<Stem>({-4, 2}, "wanderer");
    auto* bullet = test.Add<Bullet>({1, 0}, "bullet");
    bullet->SetTarget(enemy);
    test.Run(30);
    ASSERT_TRUE(enemy->IsFrozen());

    auto save = [](Level& from) {
        Qel::MemoryStream stream(0, Qel::MemoryStream::AutoResize);
        WriteLevelCheckpoint(from, stream);
        return std::string(reinterpret_cast<const char*>(stream.GetData()), size_t(stream.GetSize()));
    };
    const std::string text = save(level());
    Qel::MemoryStream in(text.data(), int32_t(text.size()), 0);
    std::string error;
    std::unique_ptr<Level> restored = ReadLevelCheckpoint(in, error);
    ASSERT_NE(restored, nullptr) << error;
    EXPECT_EQ(save(*restored), text);
    auto* back = dynamic_cast<Creature*>(restored->FindObject("homing"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetTargetHouse(), restored->FindObject("house"));
    auto* frozen = dynamic_cast<Creature*>(restored->FindObject("enemy"));
    EXPECT_TRUE(frozen->IsFrozen());
    EXPECT_NE(frozen->GetFreezeGraphic(), nullptr);
    EXPECT_EQ(dynamic_cast<Bullet*>(restored->FindObject("bullet"))->GetTarget(), frozen);

    // A freeze kind the game does not know is refused with the checkpoint.
    std::string bad = text;
    const std::string frozenKind = "\tfld 0\n\tfld 1000\n";
    ASSERT_NE(bad.find(frozenKind), std::string::npos);
    bad.replace(bad.find(frozenKind), frozenKind.size(), "\tfld 7\n\tfld 1000\n");
    Qel::MemoryStream badIn(bad.data(), int32_t(bad.size()), 0);
    EXPECT_EQ(ReadLevelCheckpoint(badIn, error), nullptr);
    EXPECT_NE(error.find("bad _freezeGfx (7)"), std::string::npos) << error;
}

// Creatures named in another object's Target wait out of the level until it fires; then they
// come back with a spawn effect, although out of the level they had no level to ask.
TEST(CreatureTriggerTest, TargetsWaitOutsideTheLevelAndAppearWhenTriggered)
{
    TestLevel test;
    CreatureVariables();
    test.PlaceAvatar({0, 0});
    test.FileObject("Stem", "\t\tPosition [ 3.00000 0.00000 ]\n\t\tName \"key\"\n\t\tTarget \"guard, lost\"\n");
    test.FileObject("CreatureTests::StillCreature", "\t\tPosition [ 5.00000 5.00000 ]\n\t\tName \"guard\"\n");
    test.FileObject("Stem", "\t\tPosition [ 5.00000 -5.00000 ]\n\t\tName \"lost\"\n");
    Level& level = test.Start();
    test.Frame();
    auto* guard = dynamic_cast<Creature*>(level.FindObject("guard"));
    auto* lost = dynamic_cast<Creature*>(level.FindObject("lost"));
    ASSERT_TRUE(guard && lost);
    EXPECT_EQ(level.GetInactiveObjects().GetCount(), 2u);
    // The enemy is counted at once (it is in the enemy list when it comes); the stem is not.
    EXPECT_TRUE(guard->IsActivated());
    EXPECT_FALSE(lost->IsActivated());
    const uint32_t objects = level.GetObjects().GetCount();

    // The key joins the train and fires.
    dynamic_cast<Creature*>(level.FindObject("key"))->OnAvatarContact(test.Avatar());
    test.Frame();
    EXPECT_EQ(level.GetInactiveObjects().GetCount(), 0u);
    EXPECT_EQ(level.GetEnemies().IndexOf(guard), 0);
    int effects = 0;
    for (const auto& entry : level.GetObjects())
        effects += dynamic_cast<SpawnEffect*>(entry.item) ? 1 : 0;
    EXPECT_EQ(effects, 2);
    EXPECT_EQ(level.GetObjects().GetCount(), objects + 4) << "two back, with their spawn effects";
}

// A wander path: the level's main grid walls a cave in.
class WanderPathGlTest : public ::testing::Test {
protected:
    void Start(const std::vector<std::string>& corners)
    {
        test.Corners(corners);
        test.PlaceAvatar({1.5f, 1.5f});
        test.Start();
    }
    TestLevel test{TestLevel::WithDevice};
};

TEST_F(WanderPathGlTest, APathIsTheSameForTheSameSeedAndKeepsToFreeCells)
{
    Start({"##########", "#........#", "#..###...#", "#..###...#", "#........#", "#........#", "##########"});
    const TileGrid& grid = *test.level->GetMainGrid();
    auto walk = [&](uint32_t seed) {
        Qel::SetRandomSeed(seed, 0);
        WanderPath path;
        path.StartAnywhere({2.5f, 2.5f}, *test.level, false);
        std::vector<Vector2> positions;
        for (int i = 0; i < 2000; ++i) {
            path.Advance(0.02f, *test.level);
            positions.push_back(path.position);
        }
        return positions;
    };
    const std::vector<Vector2> first = walk(7);
    EXPECT_EQ(walk(7), first);
    EXPECT_NE(walk(8), first);
    float travelled = 0.0f;
    for (size_t i = 0; i < first.size(); ++i) {
        const Qel::IntVector2 corner = grid.NearestCorner(first[i].x, first[i].y);
        ASSERT_EQ(grid.GetCornerOrEmpty(corner.x, corner.y), 0) << "step " << i << " at " << first[i].x << ", "
                                                                 << first[i].y;
        if (i > 0)
            travelled += (first[i] - first[i - 1]).GetLength();
    }
    EXPECT_GT(travelled, 20.0f) << "it wanders";
}

TEST_F(WanderPathGlTest, AWalledInCreatureStaysAndFallsBackToTheNearestFreeCell)
{
    // One free corner entry, at (6, 1): the vertex (7, 2).
    Start({"########", "######.#", "########", "########"});
    WanderPath path;
    path.StartAnywhere({2.5f, 2.5f}, *test.level, false);
    EXPECT_EQ(path.p2, Vector2(2.5f, 2.5f));
    EXPECT_EQ(path.p3, Vector2(2.5f, 2.5f));
    EXPECT_FLOAT_EQ(path.currentLength, 0.3f);
    EXPECT_FLOAT_EQ(path.nextLength, 0.3f);
    path.Advance(0.4f, *test.level);
    EXPECT_NEAR(path.p3.x, 7.0f, 0.31f);
    EXPECT_NEAR(path.p3.y, 2.0f, 0.31f);
    EXPECT_TRUE(std::isfinite(path.position.x) && std::isfinite(path.position.y));

    // No free cell at all: the search ends at the grid's bounds and the path stays put.
    const Vector2 far{-500.0f, 300.0f};
    test.level->GetMainGrid()->GetCornerRow(1)[6] = 1;
    EXPECT_EQ(WanderPath::NearestFreePosition(far, *test.level), far);
    path.StartAnywhere({2.5f, 2.5f}, *test.level, false);
    for (int i = 0; i < 10; ++i)
        path.Advance(0.5f, *test.level);
    EXPECT_EQ(path.position, Vector2(2.5f, 2.5f));
}

TEST_F(WanderPathGlTest, AGoalPathEndsAtItsGoalAndStaysThere)
{
    Start({"..........", "..........", "..........", ".........."});
    WanderPath path;
    path.StartTowards({2, 2}, {6, 3}, *test.level);
    for (int i = 0; i < 400; ++i)
        path.Advance(0.05f, *test.level);
    EXPECT_NEAR(path.position.x, 6.0f, 1e-4f);
    EXPECT_NEAR(path.position.y, 3.0f, 1e-4f);

    // A goal where the path starts: segments of no length, no division by zero.
    path.StartTowards({4, 4}, {4, 4}, *test.level);
    path.p2 = path.p3 = {4, 4};
    path.currentLength = path.nextLength = 0.0f;
    for (int i = 0; i < 10; ++i)
        path.Advance(0.05f, *test.level);
    EXPECT_EQ(path.position, Vector2(4, 4));
}

// A wandering friend's heading blends into its path's direction over the turn smoothing. Frames
// that use the smoothing up exactly, followed by frames that take no time (a restored level's
// first frames), leave it a number.
TEST_F(WanderPathGlTest, AWanderingFriendsHeadingStaysANumberWhenFramesTakeNoTime)
{
    CreatureVariables();
    Start({"..........", "..........", "..........", "..........", "..........", ".........."});
    // 21 frames of 37 ms and one of 23 ms take the 0.8 s of smoothing down to exactly nothing.
    std::vector<int> usedUp(21, 37);
    usedUp.insert(usedUp.end(), {23, 0, 0, 10, 0});
    const struct {
        const char* name;
        std::vector<int> frames;
    } cases[] = {
        {"frames that use the smoothing up exactly", usedUp},
        {"no time while it blends", {0, 30, 0, 40, 0, 10, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* stem = test.Add<Stem>({5.5f, 4.5f}, c.name);
        stem->SetSummonable(false);
        test.Frame(0);
        ASSERT_TRUE(stem->IsActivated());
        for (size_t i = 0; i < c.frames.size(); ++i) {
            test.Frame(c.frames[i]);
            ASSERT_TRUE(std::isfinite(stem->GetHeading())) << "after frame " << i << " of " << c.frames[i] << " ms";
        }
    }
}

} // namespace CreatureTests

QEL_REGISTER_CLASS(CreatureTests::StillCreature);
