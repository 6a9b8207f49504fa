// The squid: when it takes aim, its spray and the cloud that inks the avatar once, the empty and
// refilling sac, the flight after a spray, its strokes and the stroke timer, and its checkpoint.

#include "Support/TestLevel.h"

#include "src/Common/GameVariables.h"
#include "src/Game/Avatar.h"
#include "src/Game/LevelCheckpoint.h"
#include "src/Game/Objects/Creatures/ActorTimer.h"
#include "src/Game/Objects/Creatures/Squid.h"

#include "QelEngine/Common/MemoryStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace SquidTests {

using GameTest::TestLevel;
using Qel::Vector2;

// A squid whose strength against the avatar a test fixes.
class TestSquid : public SerializableClass<TestSquid, Squid> {
public:
    static constexpr std::string_view ClassName = "SquidTests::TestSquid";
    bool weaker = true;
    void Fields(StateIo& io) { io.Field(weaker); }
    bool IsWeakerThanAvatar(const Avatar& /*avatar*/) const override { return weaker; }
};

QEL_REGISTER_CLASS(TestSquid);

std::string Save(Level& level)
{
    Qel::MemoryStream stream(0, Qel::MemoryStream::AutoResize);
    WriteLevelCheckpoint(level, stream);
    return std::string(reinterpret_cast<const char*>(stream.GetData()), size_t(stream.GetSize()));
}

// Open water; the avatar at the origin drifts right at 1 unit a second (no inertia brakes it),
// chasing a squid that keeps still at (2, 0), heading right.
class SquidTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_vars.CreatureActivateDistance = 50.0f;
        g_vars.GenericMaxSpeed = 2.0f;
        g_vars.GenericAttackAcceleration = 6.0f;
        g_vars.SquidDontAttackPlayerAfterSprayingInkTime = 4.0f;
        g_vars.SquidInkWearOffTime = 2.0f;
        g_vars.SquidInkSlowdownFactor = 0.5f;
        test.PlaceAvatar({0, 0});
        test.Start();
        squid = test.Add<TestSquid>({2, 0}, "squid");
        squid->SetSpeed(0.0f);
        squid->SetHeading(0.0f);
        // Its first frame activates it.
        test.Frame();
        test.Avatar().AddImpulse(1.0f, 0.0f, false);
    }

    TestLevel test;
    TestSquid* squid = nullptr;
};

TEST(SquidAimTest, AllFourConditionsMustHold)
{
    struct Case {
        const char* what;
        Vector2 avatar;
        Vector2 velocity;
        bool weaker;
        bool aims;
    };
    // The squid at the origin heads along +x.
    const Case cases[] = {
        {"a stronger avatar chasing from behind", {-2, 0}, {1, 0}, true, true},
        {"the squid is not weaker", {-2, 0}, {1, 0}, false, false},
        {"just inside 3.5 units", {-3.49f, 0}, {1, 0}, true, true},
        {"at 3.5 units", {-3.5f, 0}, {1, 0}, true, false},
        {"in front of the squid", {2, 0}, {1, 0}, true, false},
        {"level with it", {0, 2}, {1, 0}, true, false},
        {"behind, swimming the squid's way at 0.31", {-2, 0}, {0.31f, 0}, true, true},
        {"behind, swimming the squid's way at 0.3", {-2, 0}, {0.3f, 0}, true, false},
        {"behind, swimming across", {-2, 0}, {0, 3}, true, false},
        {"head-on", {2, 0}, {-1, 0}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Squid::WouldAim({0, 0}, 0.0f, c.avatar, c.velocity, c.weaker), c.aims);
    }
    // The heading counts, not the axes: heading down, an avatar above chasing downwards.
    EXPECT_TRUE(Squid::WouldAim({5, 5}, 90.0f, {5, 3}, {0, 1}, true));
    EXPECT_FALSE(Squid::WouldAim({5, 5}, 90.0f, {3, 5}, {1, 0}, true));
}

TEST(SquidStrokeTest, TheStrokeRisesAndFallsOver2450Ms)
{
    const struct {
        int32_t ms;
        float scale;
    } points[] = {{0, 0.0f}, {612, 0.4997f}, {1225, 1.0f}, {1837, 0.5003f}, {2449, 0.0f}, {2450, 0.0f}, {3675, 1.0f}};
    for (const auto& point : points) {
        SCOPED_TRACE(point.ms);
        EXPECT_NEAR(Squid::StrokeScale(point.ms), point.scale, 2e-3f);
    }
}

TEST_F(SquidTest, SpraysAfterAimingFor07SecondsAndInksTheAvatarOnce)
{
    // 0.7 s of aiming is 70 frames; it sprays on the frame that passes 0.7.
    test.Run(70);
    EXPECT_EQ(squid->GetInkState(), Squid::Ready);
    EXPECT_NEAR(squid->GetInkTime(), 0.7f, 1e-4f);
    test.Frame();
    ASSERT_EQ(squid->GetInkState(), Squid::Empty);
    EXPECT_TRUE(squid->IsCloudActive());
    EXPECT_FLOAT_EQ(squid->GetFleeTimer(), 4.0f);
    EXPECT_FLOAT_EQ(squid->GetVisualExtent(), 6.0f);
    const float s = 0.4f / 0.53f;
    EXPECT_NEAR(squid->GetCloudRadius(), 1.2f * s, 1e-5f);
    EXPECT_NEAR(squid->GetCloudCentre().x, 2.0f - 0.4f * s, 1e-4f);
    EXPECT_FALSE(test.Avatar().IsInked()) << "the avatar at 0.71 is outside the cloud";

    // The avatar drifts into the cloud (its edge is at about 0.79).
    test.Run(10);
    EXPECT_TRUE(test.Avatar().IsInked());
    EXPECT_FALSE(squid->IsCloudActive()) << "the cloud is spent";
    EXPECT_GE(test.Avatar().GetPosition().x, 2.0f - 0.4f * s - 1.2f * s);
}

TEST_F(SquidTest, AnAvatarOutsideTheCloudUntilFullIsNeverInked)
{
    test.Run(71);
    ASSERT_EQ(squid->GetInkState(), Squid::Empty);
    // The avatar stops short of the cloud.
    test.Avatar().AddImpulse(-test.Avatar().GetVelocity().x, 0.0f, false);
    test.Run(600);
    ASSERT_EQ(squid->GetInkState(), Squid::Refilling) << "6 s are over";
    EXPECT_FALSE(squid->IsCloudActive());
    // After "Full" the cloud is gone even where it was.
    test.Avatar().SetPosition(squid->GetCloudCentre());
    test.Frame();
    EXPECT_FALSE(test.Avatar().IsInked());
}

TEST_F(SquidTest, TheSacIsEmptyForSixSecondsAndRefillsInThree)
{
    test.Run(71);
    ASSERT_EQ(squid->GetInkState(), Squid::Empty);
    test.Avatar().AddImpulse(-1.0f, 0.0f, false);
    test.Run(599);
    EXPECT_EQ(squid->GetInkState(), Squid::Empty);
    test.Frame();
    EXPECT_EQ(squid->GetInkState(), Squid::Refilling);
    EXPECT_FLOAT_EQ(squid->GetVisualExtent(), 2.0f);
    test.Run(300);
    EXPECT_EQ(squid->GetInkState(), Squid::Refilling);
    test.Frame();
    EXPECT_EQ(squid->GetInkState(), Squid::Ready);
}

TEST_F(SquidTest, ItFleesAfterASprayWhereItWouldAttack)
{
    squid->weaker = false;
    EXPECT_EQ(squid->GetAttitude(test.Avatar()), GenericCreature::Attack);
    squid->weaker = true;
    test.Run(71);
    ASSERT_EQ(squid->GetInkState(), Squid::Empty);
    squid->weaker = false;
    EXPECT_EQ(squid->GetAttitude(test.Avatar()), GenericCreature::Flee);
    test.Run(401);
    EXPECT_LE(squid->GetFleeTimer(), 0.0f) << "4 s of flight";
    EXPECT_EQ(squid->GetAttitude(test.Avatar()), GenericCreature::Attack);
}

TEST_F(SquidTest, AStrongerSquidNeverSpraysAndStrokesItsThrust)
{
    squid->weaker = false;
    squid->SetSpeed(1.5f);
    test.Run(200);
    EXPECT_EQ(squid->GetInkState(), Squid::Ready);
    EXPECT_FLOAT_EQ(squid->GetInkTime(), 0.0f);
    EXPECT_FLOAT_EQ(squid->GetAttackThrust(), 1.5f * 6.0f * 4.0f);
    // The scale follows the stroke timer, which the squid's scene advanced by 10 ms after the
    // squid read it.
    EXPECT_FLOAT_EQ(squid->GetAccelerationScale(), Squid::StrokeScale(squid->GetPulseTimer().GetElapsed() - 10));
}

TEST_F(SquidTest, TheStrokeTimerRunsWithTheSceneAndWraps)
{
    ActorTimer& timer = squid->GetPulseTimer();
    timer.SetElapsed(2440);
    // Each frame the squid reads the timer and then its scene advances it by 10 ms; a stroke is
    // taken off once the timer is past 2450.
    test.Run(2);
    EXPECT_EQ(timer.GetElapsed(), 2460);
    test.Frame();
    EXPECT_EQ(timer.GetElapsed(), 20);
    test.Run(5);
    EXPECT_EQ(timer.GetElapsed(), 70);
}

TEST(SquidPulseTest, TwoSquidsDoNotStrokeInStep)
{
    TestLevel test;
    test.Start();
    std::unique_ptr<Squid> first(new Squid);
    std::unique_ptr<Squid> second(new Squid);
    EXPECT_NE(first->GetPulseTimer().GetElapsed(), second->GetPulseTimer().GetElapsed());
    for (const Squid* squid : {first.get(), second.get()}) {
        EXPECT_GE(squid->GetPulseTimer().GetElapsed(), -500);
        EXPECT_LT(squid->GetPulseTimer().GetElapsed(), 500);
    }
    EXPECT_EQ(&first->GetInkSac(), first->GetScene()->FindChild("_Ink", true));
}

TEST_F(SquidTest, ACheckpointKeepsTheSacAndRefusesAnUnknownInkState)
{
    test.Run(71);
    ASSERT_EQ(squid->GetInkState(), Squid::Empty);
    const std::string text = Save(*test.level);
    Qel::MemoryStream in(text.data(), int32_t(text.size()), 0);
    std::string error;
    std::unique_ptr<Level> restored = ReadLevelCheckpoint(in, error);
    ASSERT_NE(restored, nullptr) << error;
    auto* back = dynamic_cast<Squid*>(restored->FindObject("squid"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetInkState(), Squid::Empty);
    EXPECT_FALSE(back->IsCloudActive()) << "the cloud is not kept";
    EXPECT_EQ(Save(*restored), text);

    // The squid's section ends with its ink state, ink time, flee timer and the test's flag.
    const size_t section = text.find("\"SquidTests::TestSquid\" {");
    ASSERT_NE(section, std::string::npos);
    size_t state = text.find("\n}", section);
    for (int field = 0; field < 4; ++field)
        state = text.rfind("\tfld ", state - 1);
    ASSERT_EQ(text.compare(state, 7, "\tfld 1\n"), 0) << text.substr(state, 40);
    std::string bad = text;
    bad.replace(state, 7, "\tfld 3\n");
    Qel::MemoryStream badIn(bad.data(), int32_t(bad.size()), 0);
    EXPECT_EQ(ReadLevelCheckpoint(badIn, error), nullptr);
    EXPECT_NE(error.find("a squid in ink state 3"), std::string::npos) << error;
}

} // namespace SquidTests
