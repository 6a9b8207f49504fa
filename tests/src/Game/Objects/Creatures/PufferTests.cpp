// The puffer: puffing up and deflating by the avatar's distance and time, bullets, the helpers'
// effects that work only on a puffed puffer, and its touch, which an avatar hidden from enemies
// does not feel.

#include "Support/TestLevel.h"

#include "src/Common/GameVariables.h"
#include "src/Game/Avatar.h"
#include "src/Game/LevelCheckpoint.h"
#include "src/Game/Objects/Creatures/Puffer.h"
#include "src/Game/Objects/Creatures/Stem.h"

#include "QelEngine/Common/MemoryStream.h"

#include <gtest/gtest.h>

#include <string>

namespace PufferTests {

using GameTest::TestLevel;
using Qel::Vector2;

void PufferVariables()
{
    g_vars.CreatureActivateDistance = 8.0f;
    g_vars.FriendRoamSpeed = 0.5f;
    g_vars.EnemyHitForces = {1.0f};
    g_vars.TimeBetweenConsequentEnemyHits = 0.5f;
    g_vars.FriendLostPanicTimeMin = 1.0f;
    g_vars.FriendLostPanicTimeMax = 2.0f;
    g_vars.FriendLostPanicSpeed = 1.0f;
    g_vars.PelamiraSpeed = 2.0f;
    g_vars.Inertia = 10.0f;
    g_vars.PelamiraRushSpeedThreshold = 100.0f;
    g_vars.LosingFriendsSpeed = 100.0f;
    g_vars.PufferAlertRadius = 1.0f;
    g_vars.PufferIdleRadius = 2.0f;
    g_vars.PufferMinAlertTime = 1.5f;
}

std::string Save(Level& level)
{
    Qel::MemoryStream stream(0, Qel::MemoryStream::AutoResize);
    WriteLevelCheckpoint(level, stream);
    return std::string(reinterpret_cast<const char*>(stream.GetData()), size_t(stream.GetSize()));
}

// An open level with the avatar at the origin; the puffer hangs to its right.
class PufferTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PufferVariables();
        test.PlaceAvatar({0, 0});
        test.Start();
    }
    Avatar& avatar() { return test.Avatar(); }
    TestLevel test;
};

// The avatar's body radius is 0.23, a puffer's 0.38: it puffs up within 0.38 + 0.23 + 1 of the
// avatar and deflates beyond 0.38 + 0.23 + 2, not before it has been puffed for 1.5 s. A ring of
// friends round the avatar widens both distances by as much as it widens the avatar.
TEST_F(PufferTest, ItPuffsUpAndDeflatesByTheAvatarsDistanceAndTime)
{
    struct Case {
        const char* what;
        bool ring;
        float approach;  // where the avatar comes first
        float leave;     // where it goes once the puffer puffed up (or stays)
        bool puffs;
        float deflateAfter; // seconds puffed before deflating; < 0 for never in 4 s
    };
    const float reach = 0.38f + Avatar::BodyRadius;
    const Case cases[] = {
        {"just outside the alert distance", false, reach + 1.05f, reach + 1.05f, false, -1},
        {"just inside, then away at once: puffed for the least time", false, reach + 0.95f, reach + 5.0f, true, 1.5f},
        {"staying inside the idle distance keeps it puffed", false, reach + 0.95f, reach + 1.9f, true, -1},
        {"leaving just past the idle distance", false, reach + 0.95f, reach + 2.1f, true, 1.5f},
    };
    for (const Case& c : cases) {
        TestLevel one;
        PufferVariables();
        one.PlaceAvatar({0, 0});
        one.Start();
        auto* puffer = one.Add<Puffer>({c.approach, 0}, "puffer");
        one.Run(20);
        EXPECT_EQ(puffer->GetPhase() == Puffer::Puffed, c.puffs) << c.what;
        if (!c.puffs)
            continue;
        puffer->SetPosition({c.leave, 0});
        int puffedFrames = 0;
        while (puffer->GetPhase() == Puffer::Puffed && puffedFrames < 400) {
            one.Frame();
            ++puffedFrames;
        }
        if (c.deflateAfter < 0.0f)
            EXPECT_EQ(puffer->GetPhase(), Puffer::Puffed) << c.what;
        else
            EXPECT_NEAR(puffer->GetAlertTime(), c.deflateAfter, 0.015f) << c.what;
    }

    // With a friend orbiting, the avatar is as wide as its ring, and so is the puffer's reach.
    auto* stem = test.Add<Stem>({0.3f, 0}, "stem");
    test.Frame();
    ASSERT_TRUE(stem->IsInTrain());
    avatar().ToggleOrbitMode();
    test.Run(100);
    const float ring = avatar().GetOrbitRadius();
    ASSERT_GT(ring, Avatar::BodyRadius + 0.1f);
    auto* far = test.Add<Puffer>({0.38f + ring + 0.95f, 0}, "far");
    test.Run(20);
    EXPECT_EQ(far->GetPhase(), Puffer::Puffed) << "the ring of " << ring << " widens the reach";
}

// An avatar hidden from enemies: the puffer does not puff up for it, deflates once the least time
// is over, and its touch costs the hidden avatar nothing; a bullet still puffs it up.
TEST_F(PufferTest, AHiddenAvatarIsNeitherNoticedNorHurt)
{
    auto* puffer = test.Add<Puffer>({1.0f, 0}, "puffer");
    avatar().SetStealth(0.01f, true, 100.0f);
    test.Run(50);
    EXPECT_EQ(puffer->GetPhase(), Puffer::Idle);
    EXPECT_TRUE(puffer->OnTailHit());
    EXPECT_EQ(puffer->GetPhase(), Puffer::Puffed) << "a bullet puffs it up, seen or not";
    test.Run(100);
    EXPECT_EQ(puffer->GetPhase(), Puffer::Puffed);
    test.Run(60);
    EXPECT_EQ(puffer->GetPhase(), Puffer::Idle);

    // Touching: the avatar has nothing to lose, so a hit would kill it.
    puffer->SetPosition({0.4f, 0});
    test.Run(50);
    EXPECT_FALSE(avatar().IsDead());
    EXPECT_FALSE(avatar().GetHurtTimer() > 0.0f);
    avatar().SetStealth(0.01f, false, 0.0f);
    // Once its attack pause from the last touch is over.
    test.Run(40);
    EXPECT_TRUE(avatar().IsDead()) << "seen again, its touch hurts";
}

// Freezing works on a puffed puffer only; the fourteenth bullet converts a default one.
TEST_F(PufferTest, HelpersActOnlyWhilePuffedAndTheFourteenthBulletConverts)
{
    auto* puffer = test.Add<Puffer>({5.0f, 0}, "puffer");
    test.Frame();
    ASSERT_EQ(puffer->GetPhase(), Puffer::Idle);
    EXPECT_FALSE(puffer->IsVulnerable(0));
    puffer->Freeze(0.25f, 2.0f, Creature::FrozenFull);
    EXPECT_FALSE(puffer->IsFrozen());
    EXPECT_FALSE(puffer->CanShrink());

    EXPECT_TRUE(puffer->OnTailHit());
    ASSERT_EQ(puffer->GetPhase(), Puffer::Puffed);
    EXPECT_TRUE(puffer->IsVulnerable(0));
    puffer->SetAttackCooldown(1.0f);
    EXPECT_FALSE(puffer->IsVulnerable(0)) << "not during its attack pause";
    test.Run(110);
    ASSERT_EQ(puffer->GetPhase(), Puffer::Puffed);
    puffer->Freeze(0.25f, 2.0f, Creature::FrozenFull);
    EXPECT_TRUE(puffer->IsFrozen());

    for (int hit = 2; hit <= 13; ++hit) {
        EXPECT_TRUE(puffer->OnTailHit());
        ASSERT_FALSE(puffer->IsFriend()) << "hit " << hit;
    }
    EXPECT_TRUE(puffer->OnTailHit());
    EXPECT_TRUE(puffer->IsFriend());
    EXPECT_EQ(puffer->GetPhase(), Puffer::Befriended);
    EXPECT_FALSE(puffer->IsVulnerable(0));
}

// Saved, restored and saved again, each phase gives the same text; a phase the puffer does not
// have is refused.
TEST_F(PufferTest, CheckpointsKeepEveryPhase)
{
    auto* idle = test.Add<Puffer>({6, 0}, "idle");
    auto* puffed = test.Add<Puffer>({1.2f, 0}, "puffed");
    auto* converted = test.Add<Puffer>({-6, 0}, "converted");
    for (int i = 0; i < 14; ++i)
        converted->OnTailHit();
    test.Run(30);
    ASSERT_EQ(idle->GetPhase(), Puffer::Idle);
    ASSERT_EQ(puffed->GetPhase(), Puffer::Puffed);
    ASSERT_EQ(converted->GetPhase(), Puffer::Befriended);
    const std::string text = Save(*test.level);
    Qel::MemoryStream in(text.data(), int32_t(text.size()), 0);
    std::string error;
    std::unique_ptr<Level> restored = ReadLevelCheckpoint(in, error);
    ASSERT_NE(restored, nullptr) << error;
    EXPECT_EQ(Save(*restored), text);
    auto* back = dynamic_cast<Puffer*>(restored->FindObject("puffed"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetPhase(), Puffer::Puffed);
    EXPECT_FLOAT_EQ(back->GetAlertTime(), puffed->GetAlertTime());

    // The puffed one's section ends with its state and alert time.
    size_t section = std::string::npos;
    for (size_t at = text.find("\"Puffer\" {"); at != std::string::npos; at = text.find("\"Puffer\" {", at + 1))
        if (text.find("\"puffed\"", at) < text.find("}", at))
            section = at;
    ASSERT_NE(section, std::string::npos);
    size_t state = text.find("}", section);
    for (int field = 0; field < 2; ++field)
        state = text.rfind("\tfld ", state - 1);
    ASSERT_EQ(text.compare(state, 7, "\tfld 1\n"), 0) << text.substr(section, 200);
    std::string bad = text;
    bad.replace(state, 7, "\tfld 3\n");
    Qel::MemoryStream badIn(bad.data(), int32_t(bad.size()), 0);
    EXPECT_EQ(ReadLevelCheckpoint(badIn, error), nullptr);
    EXPECT_NE(error.find("puffer state 3"), std::string::npos) << error;
}

} // namespace PufferTests
