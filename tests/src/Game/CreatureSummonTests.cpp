// Free friends and the avatar's summoning: a friend within the summon radius swims to the avatar,
// one outside wanders on, one near a roam attractor stays; and what a conversion by touch gives
// through the avatar's combos.

#include "Support/TestLevel.h"

#include "src/Common/GameVariables.h"
#include "src/Game/Avatar.h"
#include "src/Game/Creature.h"
#include "src/Game/Objects/Creatures/Stem.h"

#include <gtest/gtest.h>

namespace CreatureSummonTests {

using GameTest::TestLevel;
using Qel::Vector2;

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

} // namespace CreatureSummonTests
