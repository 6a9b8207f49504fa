// The steering creature: its forces step by step, its frame-rate independence, the neighbours'
// calm, the train's bullets, the crushing blocker, the avatar's reload pause and its checkpoint.

#include "Support/LogRecorder.h"
#include "Support/TestLevel.h"
#include "Support/VectorNear.h"

#include "src/Common/GameVariables.h"
#include "src/Game/Avatar.h"
#include "src/Game/DefaultBoxBlocker.h"
#include "src/Game/FriendsHouse.h"
#include "src/Game/LevelCheckpoint.h"
#include "src/Game/Objects/Creatures/GenericCreature.h"
#include "src/Game/Objects/Creatures/MrGeneric.h"

#include "QelEngine/Common/MemoryStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace GenericCreatureTests {

using GameTest::TestLevel;
using Qel::Vector2;

// A generic creature whose attitude a test fixes (or leaves to the class when negative).
class SteadyCreature : public SerializableClass<SteadyCreature, GenericCreature> {
public:
    static constexpr std::string_view ClassName = "GenericCreatureTests::SteadyCreature";

    int attitude = -1;

    void Fields(StateIo& /*io*/) {}
    int GetAttitude(const Avatar& avatar) override
    {
        return attitude >= 0 ? attitude : GenericCreature::GetAttitude(avatar);
    }
};

QEL_REGISTER_CLASS(SteadyCreature);

// A box blocker that moves: what crushes.
class Slab : public Qel::RTTIClass<Slab, DefaultBoxBlocker> {
public:
    static constexpr std::string_view ClassName = "GenericCreatureTests::Slab";
    Vector2 motion{0.0f, 1.0f};
    bool IsPassThrough() const override { return true; }
    void GetMotion(Vector2& out) const override { out = motion; }
};

// Open water round the avatar at the origin; the tuning of the hand-worked tables.
class GenericCreatureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_vars.GenericAttackAcceleration = 6.0f;
        g_vars.GenericMaxSpeed = 100.0f;
        g_vars.GenericRepeatAttackRadius = 2.0f;
        g_vars.GenericRunAwayAcceleration = 1.5f;
        g_vars.GenericFastRunAwayRadius = 0.0f;
        g_vars.GenericFastRunAwayMaxSpeed = 100.0f;
        g_vars.GenericReloadTime = 2.0f;
        g_vars.CreatureActivateDistance = 50.0f;
        test.PlaceAvatar({0, 0});
        test.Start();
    }

    // A creature at the point, steering with nothing pending, its contact ring 1 unit round the
    // avatar.
    SteadyCreature* Place(const Vector2& at, const Vector2& velocity, int attitude = -1)
    {
        auto* creature = test.Add<SteadyCreature>(at);
        creature->attitude = attitude;
        creature->SetSteeringVelocity(velocity);
        creature->SetContactMargin(1.0f - test.Avatar().GetOrbitRadius());
        return creature;
    }

    TestLevel test;
};

// One 10 ms frame of steering from a hand-set state, the velocity after it worked out by hand
// (a = force, v += a x 0.01) and the position moved by that velocity for 0.01 s.
TEST_F(GenericCreatureTest, OneStepOfEachAttitudeAsWorkedByHand)
{
    enum Setup { Plain, Calm, Still, Hidden, OutOfSight, CoolingDown, Damped };
    struct Case {
        const char* what;
        Vector2 at;
        Vector2 velocity;
        int attitude;
        Setup setup;
        Vector2 expected;
    };
    const Case cases[] = {
        // The spring pulls at the part of the distance outside the ring: (3 - 1) x 6.
        {"attack outside the ring", {3, 0}, {0, 0}, -1, Plain, {-0.12f, 0}},
        {"attack outside the ring, diagonally", {0, -3}, {0, 0}, -1, Plain, {0, 0.12f}},
        // Closing at 1 unit/s inside the ring brakes by 0.7 x 1.
        {"braking inside the ring", {0.5f, 0}, {-1, 0}, -1, Plain, {-0.993f, 0}},
        {"no braking below 0.1 unit/s", {0.5f, 0}, {-0.05f, 0}, -1, Plain, {-0.05f, 0}},
        // On the avatar itself the direction is zero: no force, and no NaN.
        {"attack right on the avatar", {0, 0}, {0, 0}, -1, Plain, {0, 0}},
        // (4.5 - 2) x 1.5 away; (4.5 - 6) x 1.5 back.
        {"flee near the avatar", {2, 0}, {0, 0}, GenericCreature::Flee, Plain, {0.0375f, 0}},
        {"flee beyond 4.5 is pulled back", {6, 0}, {0, 0}, GenericCreature::Flee, Plain, {-0.0225f, 0}},
        {"flee at 4.5 hovers", {0, 4.5f}, {0, 0}, GenericCreature::Flee, Plain, {0, 0}},
        // On the avatar the flee term vanishes and the damping (1 x v) still acts.
        {"flee right on the avatar keeps its damping", {0, 0}, {1, 0}, GenericCreature::Flee, Damped, {0.99f, 0}},
        // Inside the repeat-attack radius and moving away: no spring, the sideways 1 unit/s is
        // damped by itself.
        {"repeat attack swings out", {1.5f, 0}, {2, 1}, -1, Plain, {2, 0.99f}},
        // Beyond it the spring is back: (2.5 - 1) x 6 towards the avatar.
        {"repeat attack beyond its radius", {2.5f, 0}, {2, 1}, -1, Plain, {1.91f, 0.99f}},
        {"neutral while calm", {3, 0}, {1, 0}, -1, Calm, {1, 0}},
        {"neutral while hidden", {3, 0}, {1, 0}, -1, Hidden, {1, 0}},
        {"neutral out of sight", {3, 0}, {1, 0}, -1, OutOfSight, {1, 0}},
        {"no spring while the attack pauses", {3, 0}, {1, 0}, -1, CoolingDown, {1, 0}},
        // Held still: neutral, damped by 1.5 x v.
        {"still", {3, 0}, {1, 0}, -1, Still, {0.985f, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SteadyCreature* creature = Place(c.at, c.velocity, c.attitude);
        test.Avatar().SetTemporaryInvincibility(c.setup == Hidden ? 1.0f : -1.0f);
        switch (c.setup) {
        case Calm:
            creature->SetCalmTimer(0.5f);
            break;
        case Still:
            creature->SetSteeringState(GenericCreature::Still);
            break;
        case OutOfSight:
            creature->SetSummonable(false);
            break;
        case CoolingDown:
            creature->SetAttackCooldown(1.0f);
            break;
        case Damped:
            creature->SetFreeDamping(1.0f);
            break;
        default:
            break;
        }
        const bool neutral = c.setup == Calm || c.setup == Still || c.setup == Hidden || c.setup == OutOfSight;
        if (neutral) {
            EXPECT_EQ(creature->GetAttitude(test.Avatar()), GenericCreature::Neutral);
        }

        creature->DoAI(0.01f);
        EXPECT_VEC(creature->GetSteeringVelocity(), c.expected.x, c.expected.y, 1e-5f);
        const Vector2 moved = c.at + c.expected * 0.01f;
        EXPECT_VEC(creature->GetSteeringPosition(), moved.x, moved.y, 1e-5f);
        // Drawn where the step began: no time is pending past it.
        EXPECT_VEC(creature->GetPosition(), c.at.x, c.at.y, 1e-5f);
        creature->Remove();
        test.level->MaintainObjectLists();
    }
}

// A damped fleeing creature settles where the flee term changes sign, 4.5 units out, from inside
// and from beyond.
TEST_F(GenericCreatureTest, AFleeingCreatureHoversAboutFourAndAHalfUnitsAway)
{
    for (const float start : {1.0f, 8.0f}) {
        SCOPED_TRACE(start);
        SteadyCreature* creature = Place({start, 0}, {0, 0}, GenericCreature::Flee);
        creature->SetFreeDamping(2.0f);
        for (int i = 0; i < 1000; ++i)
            creature->DoAI(0.01f);
        EXPECT_NEAR(creature->GetSteeringPosition().GetLength(), GenericCreature::FleeDistance, 0.05f);
        creature->Remove();
        test.level->MaintainObjectLists();
    }
}

// The steps run every 0.01 s whatever the frames: the same attack path at 7, 10 and 33 ms frames
// comes to the same place after 2.31 s (330, 231 and 70 frames). A frame shorter than the step
// runs none and draws between the last two.
TEST_F(GenericCreatureTest, ThePathIsTheSameAtAnyFrameRate)
{
    std::vector<Vector2> ends;
    std::vector<Vector2> drawn;
    for (const int ms : {7, 10, 33}) {
        SteadyCreature* creature = Place({5, 2}, {0, -1}, GenericCreature::Attack);
        creature->SetFreeDamping(0.5f);
        for (int t = 0; t < 2310; t += ms)
            creature->DoAI(float(ms) * 0.001f);
        ends.push_back(creature->GetSteeringPosition());
        drawn.push_back(creature->GetPosition());
        creature->Remove();
        test.level->MaintainObjectLists();
    }
    EXPECT_GT((ends[0] - Vector2(5, 2)).GetLength(), 2.0f);
    for (size_t i = 1; i < ends.size(); ++i) {
        EXPECT_VEC(ends[i], ends[0].x, ends[0].y, 1e-4f);
        EXPECT_VEC(drawn[i], drawn[0].x, drawn[0].y, 1e-4f);
    }

    SteadyCreature* creature = Place({5, 2}, {-1, 0}, GenericCreature::Neutral);
    creature->DoAI(0.007f);
    EXPECT_VEC(creature->GetSteeringPosition(), 5, 2, 0);
    EXPECT_VEC(creature->GetPosition(), 5, 2, 0);
    creature->DoAI(0.007f);
    // One step, to 4.99 at 1 unit/s, and 4 ms pending: drawn 0.4 of the way there.
    EXPECT_VEC(creature->GetSteeringPosition(), 4.99f, 2, 1e-5f);
    EXPECT_VEC(creature->GetPosition(), 4.996f, 2, 1e-5f);
}

// A velocity that is no number is traced once with the class's name and steering goes on from
// rest; the position stays a number.
TEST_F(GenericCreatureTest, NaNInTheSteeringIsTracedOnceAndReplacedByZero)
{
    GameTest::LogRecorder log;
    SteadyCreature* creature = Place({3, 0}, {std::nanf(""), 0}, GenericCreature::Attack);
    creature->DoAI(0.01f);
    EXPECT_VEC(creature->GetSteeringVelocity(), 0, 0, 0);
    EXPECT_VEC(creature->GetSteeringPosition(), 3, 0, 0);
    creature->SetSteeringVelocity({0, std::nanf("")});
    for (int i = 0; i < 3; ++i)
        creature->DoAI(0.01f);
    EXPECT_TRUE(std::isfinite(creature->GetSteeringPosition().x));
    EXPECT_EQ(log.Text(), "Got NaN acceleration in GenericCreatureTests::SteadyCreature\n");
}

// Two creatures closer than 0.2 calm each other for a second; apart again, they attack.
TEST_F(GenericCreatureTest, TwoCreaturesTooCloseBothCalmDownForASecond)
{
    auto* a = test.Add<MrGeneric>({6, 0}, "a");
    auto* b = test.Add<MrGeneric>({6, 0.1f}, "b");
    test.Run(2); // activated, then steered once
    ASSERT_EQ(test.level->GetGenericCreatures().GetCount(), 2u);
    for (GenericCreature* creature : {static_cast<GenericCreature*>(a), static_cast<GenericCreature*>(b)}) {
        EXPECT_GT(creature->GetCalmTimer(), 0.98f);
        EXPECT_EQ(creature->GetAttitude(test.Avatar()), GenericCreature::Neutral);
    }
    // Their separation pushes them apart meanwhile; a second later they attack again.
    int frames = 0;
    while (frames < 300 && (a->GetAttitude(test.Avatar()) == GenericCreature::Neutral ||
                            b->GetAttitude(test.Avatar()) == GenericCreature::Neutral)) {
        test.Frame();
        ++frames;
    }
    EXPECT_GE(frames, 98);
    EXPECT_LE(frames, 130);
    EXPECT_EQ(a->GetAttitude(test.Avatar()), GenericCreature::Attack);
}

// Each bullet of the train takes 0.01 off the radius; below 0.23 the creature turns friend: a
// MrGeneric (0.37) on the 15th. It leaves the generic creatures then.
TEST_F(GenericCreatureTest, TheFifteenthBulletConvertsAMrGeneric)
{
    auto* creature = test.Add<MrGeneric>({6, 0});
    test.Frame();
    ASSERT_TRUE(creature->IsActivated());
    ASSERT_EQ(test.level->GetGenericCreatures().GetCount(), 1u);
    for (int hit = 1; hit <= 14; ++hit)
        EXPECT_TRUE(creature->OnTailHit());
    EXPECT_FALSE(creature->IsFriend());
    EXPECT_TRUE(creature->OnTailHit());
    EXPECT_TRUE(creature->IsFriend());
    EXPECT_EQ(creature->GetSteeringState(), GenericCreature::FriendState);
    EXPECT_TRUE(test.level->GetGenericCreatures().IsEmpty());
    // A friend takes no more off.
    const float radius = creature->GetRadius();
    EXPECT_TRUE(creature->OnTailHit());
    EXPECT_EQ(creature->GetRadius(), radius);
}

// A blocker moving into a creature that lies on a floor crushes it into a friend; the
// achievement goes with it unless a catcher holds the creature.
TEST(GenericCreatureCrushTest, ACrushingBlockerMakesAFriend)
{
    TestLevel test;
    g_vars.GenericAttackAcceleration = 6.0f;
    g_vars.GenericMaxSpeed = 2.0f;
    test.Corners({"..........", "..........", "#########.", "..........", ".........."});
    test.PlaceAvatar({0.5f, 0.5f});
    test.Start();
    for (const bool caught : {false, true}) {
        SCOPED_TRACE(caught ? "caught" : "free");
        // The floor's boxes start at y = 2.49 and Rock rounds them by 0.25: they lift a MrGeneric
        // (0.37) to 1.87, and the slab reaching down to 1.6 pushes it back into the floor.
        auto* slab = new Slab;
        slab->SetCorners({4, 0.5f}, {6, 1.6f});
        test.level->AddObject(slab);
        auto* creature = test.Add<MrGeneric>({5, 1.9f});
        creature->SetCaught(caught);
        test.screen.calls.clear();
        creature->DoAI(0.01f);
        EXPECT_TRUE(creature->IsFriend());
        EXPECT_VEC(creature->GetPosition(), 5, 1.9f, 1e-5f);
        EXPECT_EQ(test.screen.Calls("UnlockAchievement WallsOfJericho").size(), caught ? 0u : 1u);
        slab->Remove();
        creature->Remove();
        test.level->MaintainObjectLists();
    }
}

// The avatar hit by a generic creature makes it pause its attack for GenericReloadTime; another
// creature keeps its own pause.
TEST_F(GenericCreatureTest, AGenericCreatureThatHitsTheAvatarWaitsTheReloadTime)
{
    // Invincible, the avatar is knocked back but loses nothing, and can be hit again.
    g_vars.InvincibilityPowerUpTime = 10.0f;
    test.Avatar().StartInvincibility();
    Creature* generic = test.Add<MrGeneric>({0.5f, 0});
    Creature* other = test.Add<GameTest::TestCreature>({-0.5f, 0});
    for (const auto& [enemy, paused] : {std::pair{generic, true}, std::pair{other, false}}) {
        SCOPED_TRACE(enemy->GetClassInfo()->GetName());
        test.Avatar().HitByEnemy(enemy, 1.0f);
        EXPECT_EQ(enemy->IsCoolingDown(), paused);
        EXPECT_EQ(enemy->GetAttackCooldown(), paused ? 2.0f : -1.0f);
    }
    EXPECT_FALSE(test.Avatar().IsDead());
}

TEST_F(GenericCreatureTest, AMrGenericThatTouchesTheAvatarDoesNotAttackAgainForTheReloadTime)
{
    auto* generic = test.Add<MrGeneric>({0.4f, 0});
    int frames = 0;
    while (frames < 10 && !generic->IsCoolingDown()) {
        test.Frame();
        ++frames;
    }
    ASSERT_TRUE(generic->IsCoolingDown()) << "it hit the avatar";
    EXPECT_NEAR(generic->GetAttackCooldown(), 2.0f, 0.001f);
    // Meanwhile its spring is off: left at rest 3 units out, it only drifts.
    generic->PlaceAt({3, 0});
    generic->SetSteeringVelocity({0, 0});
    test.Run(150);
    EXPECT_TRUE(generic->IsCoolingDown());
    EXPECT_GT(generic->GetSteeringPosition().x, 2.9f);
    test.Run(100);
    EXPECT_FALSE(generic->IsCoolingDown());
    EXPECT_LT(generic->GetSteeringPosition().x, 2.8f) << "attacking again";
}

// A level may place the bare classes, which have no scene: it loads with a warning for each,
// naming the class and the line, and the steering one then plays, converts, joins the train, is
// delivered, and is saved and restored like any creature.
TEST(GenericCreatureSceneTest, ABareGenericCreaturePlaysWithoutAScene)
{
    GameTest::LogRecorder log;
    TestLevel test;
    g_vars.CreatureActivateDistance = 50.0f;
    g_vars.GenericMaxSpeed = 2.0f;
    g_vars.GenericAttackAcceleration = 6.0f;
    test.PlaceAvatar({0, 0});
    test.FileObject("GenericCreature", "\t\tPosition [ 4.00000 0.00000 ]\n\t\tName \"bare\"\n");
    test.FileObject("Creature", "\t\tPosition [ 0.00000 -40.00000 ]\n\t\tName \"plain\"\n");
    test.Start();
    const std::string text = log.Text();
    const std::string file = test.LevelText();
    for (const char* name : {"GenericCreature", "Creature"}) {
        SCOPED_TRACE(name);
        const size_t classAt = file.find(Qel::Sprintf("\"%s\" {", name));
        const auto line = 1 + std::count(file.begin(), file.begin() + std::ptrdiff_t(classAt), '\n');
        const std::string warning = Qel::Sprintf(
            "Warning: a %s has no scene; it shows nothing\n File: Levels/Test.vql, line %d\n", name, int(line));
        const size_t at = text.find(warning);
        EXPECT_NE(at, std::string::npos) << text;
        EXPECT_EQ(at, text.rfind(Qel::Sprintf("Warning: a %s has", name))) << text;
    }

    auto* bare = dynamic_cast<GenericCreature*>(test.level->FindObject("bare"));
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->GetScene(), nullptr);
    EXPECT_TRUE(bare->IsSceneStopped());
    test.Run(20);
    EXPECT_LT(bare->GetSteeringPosition().x, 4.0f) << "it steers";

    bare->BecomeFriend(0, nullptr, -1.0f);
    ASSERT_TRUE(bare->IsFriend());
    test.Run(60); // past its pause after converting
    bare->SetPosition(test.Avatar().GetPosition());
    bare->ResetMotion();
    test.Frame();
    ASSERT_TRUE(bare->IsInTrain());
    auto* house = test.Add<FriendsHouse>(test.Avatar().GetPosition() + Vector2(0.5f, 0), "house");
    house->SetCount(1);
    test.Frame();
    ASSERT_EQ(bare->GetTargetHouse(), house) << "delivered by the avatar";

    Qel::MemoryStream stream(0, Qel::MemoryStream::AutoResize);
    WriteLevelCheckpoint(*test.level, stream);
    const std::string saved(reinterpret_cast<const char*>(stream.GetData()), size_t(stream.GetSize()));
    log.Clear();
    Qel::MemoryStream in(saved.data(), int32_t(saved.size()), 0);
    std::string error;
    std::unique_ptr<Level> restored = ReadLevelCheckpoint(in, error);
    ASSERT_NE(restored, nullptr) << error;
    EXPECT_NE(log.Text().find("Warning: a GenericCreature has no scene; it shows nothing\n File: checkpoint, line "),
              std::string::npos)
        << log.Text();
    for (int i = 0; i < 600 && restored->FindObject("bare"); ++i)
        restored->Update(10);
    EXPECT_EQ(restored->FindObject("bare"), nullptr) << "taken in by the house";
}

// Saved, restored and saved again a steering creature gives the same text; a steering state or
// a pending step it cannot have is refused.
TEST_F(GenericCreatureTest, CheckpointStateReadsBackToTheSameText)
{
    auto* creature = test.Add<MrGeneric>({4, 1}, "mr");
    creature->ApplyImpulse(0.5f, 0.25f);
    creature->SetCalmTimer(0.3f);
    for (int i = 0; i < 17; ++i)
        test.Frame(7);
    ASSERT_EQ(test.level->GetGenericCreatures().GetCount(), 1u);

    auto save = [](Level& from) {
        Qel::MemoryStream stream(0, Qel::MemoryStream::AutoResize);
        WriteLevelCheckpoint(from, stream);
        return std::string(reinterpret_cast<const char*>(stream.GetData()), size_t(stream.GetSize()));
    };
    const std::string text = save(*test.level);
    Qel::MemoryStream in(text.data(), int32_t(text.size()), 0);
    std::string error;
    std::unique_ptr<Level> restored = ReadLevelCheckpoint(in, error);
    ASSERT_NE(restored, nullptr) << error;
    EXPECT_EQ(save(*restored), text);
    auto* back = dynamic_cast<MrGeneric*>(restored->FindObject("mr"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(restored->GetGenericCreatures().GetCount(), 1u);
    EXPECT_VEC(back->GetSteeringPosition(), creature->GetSteeringPosition().x, creature->GetSteeringPosition().y, 1e-5f);
    EXPECT_NEAR(back->GetStepAccumulator(), creature->GetStepAccumulator(), 1e-5f);

    // The creature's block ends with the attack acceleration (6), the pending step (2 ms) and
    // the two positions; its steering state (0) stands before the velocity (0, 0) and the
    // impulse.
    struct Bad {
        const char* from;
        const char* to;
        const char* problem;
    };
    const Bad cases[] = {
        {"\tfld 6.00000\n\tfld 0.00200\n", "\tfld 6.00000\n\tfld 0.50000\n", "a steering step pending for 0.5 s"},
        {"\tfld 6.00000\n\tfld 0.00200\n", "\tfld 6.00000\n\tfld -0.00100\n", "a steering step pending for -0.001 s"},
        {"\tfld 0\n\tfld [ 0.00000 0.00000 ]\n\tfld [ 0.44767", "\tfld 4\n\tfld [ 0.00000 0.00000 ]\n\tfld [ 0.44767",
         "a generic creature in steering state 4"},
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.problem);
        std::string bad = text;
        const size_t at = bad.find(c.from);
        ASSERT_NE(at, std::string::npos) << text;
        bad.replace(at, std::string(c.from).size(), c.to);
        Qel::MemoryStream badIn(bad.data(), int32_t(bad.size()), 0);
        EXPECT_EQ(ReadLevelCheckpoint(badIn, error), nullptr);
        EXPECT_NE(error.find(c.problem), std::string::npos) << error;
    }
}

} // namespace GenericCreatureTests
