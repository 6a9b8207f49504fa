// The goal icons a goal may name: the demo screen's, in their order, and none, after one warning,
// from a screen without them, where the editor goes on.

#include "Editor/Common/GoalIconList.h"

#include "tests/Support/DemoData.h"
#include "tests/Support/LogRecorder.h"

#include "QelEngine/Common/Image.h"
#include "QelEngine/Common/Scene.h"

#include <gtest/gtest.h>

namespace {

#ifdef PELAMIRA_GAME_DIR
// Needs the game's data, so it is compiled only where the build names the game's directory.
TEST(GoalIconListTest, TheDemoScreensIconsInTheirOrder)
{
    GameTest::DemoData demo;
    GoalIconList list;
    EXPECT_FALSE(list.IsBuilt());
    // The first Get builds the list, with no separate call for it.
    const std::vector<std::string>& icons = list.Get();
    EXPECT_TRUE(list.IsBuilt());
    // Has to stop the test when it fails, since the next check reads four entries from the start.
    ASSERT_GE(icons.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(icons.begin(), icons.begin() + 4),
              (std::vector<std::string>{"Info", "House", "Exit", "Boss"}));
    // The same vector comes back on a later call, so a reference to it stays usable.
    EXPECT_EQ(&list.Get(), &icons);
}
#endif

// Returns the new child rather than the parent, so nested calls build a path downwards.
Qel::Scene* Node(Qel::Actor& parent, const std::string& name)
{
    auto* node = new Qel::Scene;
    node->SetName(name);
    parent.GetChildren().Add(node);
    return node;
}

TEST(GoalIconListTest, AScreenWithoutGoalOrTypeGivesNoIconsAndOneWarning)
{
    Qel::Scene noGoal;
    Node(noGoal, "Score");
    Qel::Scene noType;
    Node(*Node(noType, "Goal"), "Kind");
    for (Qel::Scene* screen : {&noGoal, &noType}) {
        // A recorder for each screen, so the text compared below holds that screen's warning
        // alone.
        GameTest::LogRecorder log;
        GoalIconList list;
        list.BuildFrom(*screen);
        EXPECT_TRUE(list.Get().empty());
        // An empty result counts as built too, which keeps Get from searching and warning again.
        EXPECT_TRUE(list.IsBuilt());
        EXPECT_EQ(log.Text(),
                  "Warning: Shell\\GameScreen.scene: no \"Type\" in a \"Goal\"; no goal icons to choose from\n");
    }

    // Unnamed icons are left out; the list keeps the children's order.
    Qel::Scene screen;
    // The goal lies one level down here, so it is found below the screen's direct children as
    // well.
    Qel::Scene* type = Node(*Node(*Node(screen, "Hud"), "Goal"), "Type");
    Node(*type, "Warning");
    Node(*type, "");
    Node(*type, "Boss");
    GoalIconList list;
    list.BuildFrom(screen);
    EXPECT_EQ(list.Get(), (std::vector<std::string>{"Warning", "Boss"}));
}

TEST(GoalIconListTest, AMissingScreenGivesNoIconsAndOneWarning)
{
    // If a bundle held the screen, the list would be built from it and the test would check
    // nothing of the missing case.
    ASSERT_FALSE(Qel::BundleSystem::Instance().Exists("Shell/GameScreen.scene", Qel::KindFile));
    GameTest::LogRecorder log;
    GoalIconList list;
    EXPECT_TRUE(list.Get().empty());
    // Asked a second time on purpose: the log must still hold a single warning.
    EXPECT_TRUE(list.Get().empty());
    EXPECT_EQ(log.Text(),
              "Warning: Shell\\GameScreen.scene: no \"Type\" in a \"Goal\"; no goal icons to choose from\n");
}

} // namespace
