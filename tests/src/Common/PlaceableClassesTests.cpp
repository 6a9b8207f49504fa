// The game's placeable classes: the classes a level places declare it beside their registration,
// and the game's list is made of those declarations alone.

#include "src/Common/PlaceableClasses.h"
#include "src/Game/GameObject.h"
#include "Support/PlaceableDeclarations.h"

#include <gtest/gtest.h>

namespace {

TEST(PlaceableClassesTest, EveryDeclarationNamesAClassOfLevelObjectsOnceAtARankOfItsOwn)
{
    EXPECT_EQ(::testing::PrintToString(QelTest::PlaceableDeclarationProblems(GameObject::StaticClassInfo())), "{}");
    EXPECT_GE(PlaceableClasses().size(), 59u);
}

// The game makes classes a level never places: an avatar's helpers, projectiles, a swarm's
// members, and the bases.
TEST(PlaceableClassesTest, OnlyTheClassesALevelPlacesArePlaceable)
{
    for (const char* placed : {"Avatar", "Stem", "BossDrUrchin", "FruitSticky", "PathVertex"})
        EXPECT_TRUE(IsPlaceableClass(placed)) << placed;
    for (const char* notPlaced : {"Fighter", "Helper", "BubbleProjectile", "Defender1", "BeholderSwarm",
                                  "GameObject", "Creature", "Fruit", "Qel::Image", "stem", ""})
        EXPECT_FALSE(IsPlaceableClass(notPlaced)) << notPlaced;
}

} // namespace
