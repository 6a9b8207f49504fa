#include "src/Game/Objects/Creatures/BasicSwarm.h"

#include "Support/TestLevel.h"

#include <gtest/gtest.h>

namespace {

// A swarm with no parts, for the list membership.
class EmptySwarm : public BasicSwarm {
public:
    int FindNearestPart(float, float, float) override { return -1; }
    bool HasPart(int) const override { return false; }
    Qel::Vector2 GetPartPosition(int) override { return GetPosition(); }
    void KillPartsNear(float, float, float) override {}
    void PushPartsFrom(float, float, float, int) override {}
    void FreezePartsNear(float, float, float, float) override {}
    void StickPartsInRect(const Qel::Aabb2&) override {}
};

} // namespace

// A swarm is in the level's swarm list exactly while it takes part in the level: out while
// deactivated, back when activated, and gone before it is deleted.
TEST(BasicSwarmTest, SwarmListFollowsLevelMembership)
{
    GameTest::TestLevel test;
    test.Corners({"....", "....", "...."});
    test.PlaceAvatar({0.5f, 0.5f});
    Level& level = test.Start();
    ASSERT_EQ(level.GetSwarms().GetCount(), 0u);

    auto* first = test.Add<EmptySwarm>({1.0f, 1.0f}, "first");
    auto* second = test.Add<EmptySwarm>({1.5f, 1.0f}, "second");
    ASSERT_EQ(level.GetSwarms().GetCount(), 2u);

    first->Deactivate();
    level.MaintainObjectLists();
    EXPECT_EQ(level.GetSwarms().IndexOf(first), -1);
    EXPECT_NE(level.GetSwarms().IndexOf(second), -1);

    first->Activate(&level);
    level.MaintainObjectLists();
    EXPECT_NE(level.GetSwarms().IndexOf(first), -1);

    second->Remove();
    level.MaintainObjectLists();
    ASSERT_EQ(level.GetSwarms().GetCount(), 1u);
    EXPECT_EQ(level.GetSwarms().Get(0), first);
}
