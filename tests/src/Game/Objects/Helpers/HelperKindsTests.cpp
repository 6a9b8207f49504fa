// The game's helper kinds through the level's helper services: changing from every kind to every
// other leaves exactly one helper in play, of the new kind, and the avatar's flags of that kind.

#include "Support/TestLevel.h"

#include "src/Game/Avatar.h"
#include "src/Game/Objects/Helpers/Helper.h"

#include <gtest/gtest.h>

namespace HelperKindsTests {

using GameTest::TestLevel;

// The kinds the game has classes for.
constexpr int kKinds[] = {0, 1, 2, 3, 4, 6, 7};

int ActiveHelpers(Level& level)
{
    int count = 0;
    for (const auto& entry : level.GetObjects())
        count += Qel::DynamicCast<Helper>(entry.item) && entry.item->GetState() == GameObject::Active ? 1 : 0;
    return count;
}

TEST(HelperKinds, SetHelperFromEveryKindToEveryOtherLeavesOneHelperAndItsFlags)
{
    for (const int from : kKinds) {
        for (const int to : kKinds) {
            SCOPED_TRACE(testing::Message() << "from " << from << " to " << to);
            TestLevel test;
            test.PlaceAvatar({0, 0});
            test.Start();
            test.level->SetHelper(from, 3);
            test.Frame();
            test.level->SetHelper(to, 3);
            test.Frame();
            EXPECT_EQ(ActiveHelpers(*test.level), 1);
            EXPECT_EQ(test.level->GetHelperKind(), to);
            const Avatar& avatar = test.Avatar();
            ASSERT_EQ(avatar.GetHelpers().size(), 1u);
            EXPECT_EQ(avatar.HasScout(), to == 3);
            EXPECT_EQ(avatar.HasStrongScout(), to == 3);
            EXPECT_EQ(avatar.HasSwimmer(), to == 1);
            EXPECT_EQ(avatar.GetSpeedLevel(), to == 1 ? 4 : 0);
            EXPECT_EQ(test.level->GetSwimmers().GetCount(), to == 1 ? 1u : 0u);
            EXPECT_FALSE(avatar.IsHidden());
        }
    }
}

} // namespace HelperKindsTests
