// Free friends and the avatar's summoning: a friend within the summon radius swims to the avatar,
// one outside wanders on, one near a roam attractor stays; and what a conversion by touch gives
// through the avatar's combos.

#include "Support/TestLevel.h"

#include "src/Common/GameVariables.h"
#include "src/Game/Avatar.h"
#include "src/Game/Creature.h"
#include "src/Game/Objects/Creatures/Stem.h"
#include "src/Game/Objects/Props/Shell.h"
#include "src/Game/RoamAttractor.h"

#include <gtest/gtest.h>

namespace CreatureSummonTests {

using GameTest::TestLevel;
using Qel::Vector2;

// A roam attractor with the radius a test gives it.
class AttractorStandIn : public SerializableClass<AttractorStandIn, RoamAttractor> {
public:
    static constexpr std::string_view ClassName = "CreatureSummonTests::AttractorStandIn";
    float radius = 0.0f;
    void Fields(StateIo&) {}
    float GetAttractRadius() const override { return radius; }
};
QEL_REGISTER_CLASS(AttractorStandIn);

class CreatureSummonTest : public ::testing::Test {
protected:
    CreatureSummonTest()
    {
        g_vars.CreatureActivateDistance = 8.0f;
        g_vars.FriendRoamSpeed = 0.5f;
        g_vars.SummonBasicRadius = 1.5f;
        g_vars.SummonGrowRadiusFactor = 2.0f;
        g_vars.SummonForceFactor = 2.0f;
        g_vars.PelamiraSpeed = 2.0f;
        g_vars.Inertia = 10.0f;
        g_vars.PelamiraRushSpeedThreshold = 100.0f;
        g_vars.LosingFriendsSpeed = 100.0f;
        test.PlaceAvatar({0.0f, 0.0f});
        test.Start();
    }

    Stem* AddStem(const Vector2& at)
    {
        auto* stem = new Stem;
        stem->SetPosition(at);
        test.level->AddObject(stem);
        return stem;
    }

    TestLevel test;
};

TEST_F(CreatureSummonTest, AFriendInsideTheSummonRadiusComesAndOneOutsideWanders)
{
    Stem* near = AddStem({1.2f, 0.0f});
    Stem* far = AddStem({4.0f, 0.0f});
    float nearest = 10.0f;
    float farthestDrift = 0.0f;
    for (int frame = 0; frame < 300 && !near->IsInTrain(); ++frame) {
        test.Frame();
        nearest = std::min(nearest, near->GetPosition().GetLength());
        farthestDrift = std::max(farthestDrift, (far->GetPosition() - Vector2(4.0f, 0.0f)).GetLength());
    }
    EXPECT_TRUE(near->IsInTrain()) << "closest " << nearest;
    EXPECT_FALSE(far->IsInTrain());
    EXPECT_GT(far->GetPosition().GetLength(), 1.5f) << "the far one was not drawn in";
    EXPECT_GT(farthestDrift, 0.05f) << "it wanders";
}

TEST_F(CreatureSummonTest, AFriendNearARoamAttractorIsNotSummoned)
{
    auto* shell = test.Add<AttractorStandIn>({1.2f, 0.0f});
    shell->radius = 0.5f;
    Stem* near = AddStem({1.2f, 0.2f});
    // Where the first test's friend came in, this one stays round the shell.
    float closest = 10.0f;
    for (int frame = 0; frame < 200; ++frame) {
        test.Frame();
        closest = std::min(closest, near->GetPosition().GetLength());
    }
    EXPECT_FALSE(near->IsInTrain());
    EXPECT_GT(closest, 0.5f) << "it did not come";
}

// The same with a real shell, whose reach is its attack range: a free friend inside it roams round
// the shell and never comes, while without the shell it comes.
TEST_F(CreatureSummonTest, AFreeFriendRoamsRoundAShellAndIsNotSummonedFromInsideItsReach)
{
    const Vector2 shellAt{3.0f, 0.0f};
    for (const bool withShell : {true, false}) {
        SCOPED_TRACE(withShell ? "with a shell" : "without");
        const GameVariables tuning = g_vars;
        TestLevel one;
        g_vars = tuning;
        g_vars.ShellAttackRange = 2.0f;
        g_vars.ShellDamageRange = 1.0f;
        one.PlaceAvatar({0.0f, 0.0f});
        one.Start();
        if (withShell)
            one.Add<Shell>(shellAt);
        auto* friendly = new Stem;
        friendly->SetPosition({1.2f, 0.0f});
        one.level->AddObject(friendly);
        float farthest = 0.0f;
        float drift = 0.0f;
        for (int frame = 0; frame < 1000 && !friendly->IsInTrain(); ++frame) {
            one.Frame();
            farthest = std::max(farthest, (friendly->GetPosition() - shellAt).GetLength());
            drift = std::max(drift, (friendly->GetPosition() - Vector2(1.2f, 0.0f)).GetLength());
        }
        EXPECT_EQ(friendly->IsInTrain(), !withShell);
        if (withShell) {
            EXPECT_LE(farthest, g_vars.ShellAttackRange + 0.5f) << "it left the shell";
            EXPECT_GT(drift, 0.3f) << "it roams";
        }
    }
}

// A weaker enemy that stands still until the avatar touches it.
class StillEnemy : public SerializableClass<StillEnemy, Creature> {
public:
    static constexpr std::string_view ClassName = "CreatureSummonTests::StillEnemy";
    StillEnemy()
    {
        SetScene(GetCharacter("Stem"));
        SetRadius(0.1f);
    }
    void Fields(StateIo&) {}
    void DoAI(float) override {}
};
QEL_REGISTER_CLASS(StillEnemy);

TEST_F(CreatureSummonTest, ConversionsByTouchCountTowardsCombosAndTheBurstBonus)
{
    g_vars.ComboKills = 3;
    g_vars.SuperComboKills = 50;
    g_vars.MegaComboKills = 50;
    g_vars.FantasticComboKills = 50;
    g_vars.ComboScore = 100;
    g_vars.SpeedBurstPowerUpTime = 5.0f;
    g_vars.SpeedBurstKillAdditionalScores = {25, 40};
    g_vars.ConvertEnemyImpulse = 0.0f;
    g_vars.ConvertEnemyBounceFactor = 0.0f;
    Avatar& avatar = test.Avatar();
    avatar.GetTrain().SetOrbitMode(true);
    avatar.StartSpeedBurst();
    test.Frame();
    std::vector<std::string> scores;
    for (int kill = 0; kill < 4; ++kill) {
        test.screen.calls.clear();
        auto* enemy = new StillEnemy;
        enemy->SetPosition(avatar.GetPosition() + Vector2(0.2f, 0.0f));
        test.level->AddObject(enemy);
        test.Frame();
        ASSERT_TRUE(enemy->IsFriend()) << kill;
        const std::vector<std::string> added = test.screen.Calls("AddScore");
        scores.push_back(added.empty() ? "-" : added.front() + (added.size() > 1 ? " " + added[1] : ""));
        test.Run(10);
    }
    // Each conversion scores the creature's 1000; the first kill of the burst brings no bonus,
    // the next ones the list's entries, the last repeated; the third kill within 2 s is a Combo.
    EXPECT_EQ(scores, std::vector<std::string>(
                          {"AddScore 1000", "AddScore 1025", "AddScore 100 AddScore 1040", "AddScore 1040"}));
}

} // namespace CreatureSummonTests
