// The level the editor's tests make, change and save (tests/data/levels/EditorSaved.vql, written
// by tests/Editor/Common/EditedLevelTests.cpp) started by the game: the same objects with the same
// keys, the tiles where the editor left them, and a graphic placed on an object in the editor on
// that object in the game.

#include "Support/TestLevel.h"

#include "src/Common/Layer.h"
#include "src/Common/TileGrid.h"
#include "src/Game/FriendsHouse.h"
#include "src/Game/HelperState.h"
#include "src/Game/Level.h"
#include "src/Game/ProgressChainElement.h"

#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/Scene.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

TEST(EditorSavedLevelTest, TheGameStartsTheLevelTheEditorSaved)
{
    std::ifstream file(QEL_TEST_DATA_DIR "/levels/EditorSaved.vql", std::ios::binary);
    ASSERT_TRUE(file);
    std::stringstream text;
    text << file.rdbuf();

    GameTest::TestLevel test;
    GameTest::TestLevel::WriteFile("Levels/EditorSaved.vql", text.str());
    test.level = std::make_unique<Level>();
    test.level->Start("Levels/EditorSaved.vql", HelperState());
    const Level& level = *test.level;

    struct Expected {
        const char* className;
        const char* name;
        Qel::Vector2 position;
        int order;
    };
    const Expected expected[] = {
        {"Avatar", "avatar", {2.0f, 3.0f}, 0},
        {"FriendsHouse", "house", {6.5f, 4.0f}, 1},
        {"Stem", "stem", {3.0f, 5.0f}, 0},
        {"Exit", "exit", {8.0f, 6.0f}, 2},
    };
    ASSERT_EQ(level.GetObjects().GetCount(), std::size(expected));
    for (uint32_t i = 0; i < std::size(expected); ++i) {
        const GameObject* object = level.GetObjects().Get(i);
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(object->GetClassInfo()->GetName(), expected[i].className);
        EXPECT_EQ(object->GetName(), expected[i].name);
        EXPECT_EQ(object->GetPosition(), expected[i].position);
        if (const auto* element = Qel::DynamicCast<ProgressChainElement>(object)) {
            EXPECT_EQ(element->GetOrder(), expected[i].order);
        }
    }

    // The layers in the editor's order; the marker the editor put on the house is on it.
    ASSERT_EQ(level.GetLayers().size(), 2u);
    EXPECT_EQ(level.GetLayers()[0]->GetName(), "Front");
    EXPECT_EQ(level.GetLayers()[0]->GetSpeedFactor(), 0.5f);
    const Layer& main = *level.GetMainLayer();
    EXPECT_EQ(&main, level.GetLayers()[1]);
    const auto* marker = Qel::DynamicCast<Qel::Graphic>(main.GetLevelGraphics()->GetChildren().Get(0));
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->GetName(), "AtHouse");
    EXPECT_EQ(marker->GetPosition(), level.GetObjects().Get(1)->GetPosition());

    // The ceiling kept its cells when the grid grew by two columns on the left.
    const TileGrid& grid = *main.GetGrid();
    EXPECT_EQ(main.GetGridExtent(), Qel::IntAabb2(-2, 0, 9, 7));
    EXPECT_EQ(grid.GetCode(1, 0, 0), 0);
    for (int x = 2; x < 12; ++x)
        EXPECT_EQ(grid.GetCode(x, 0, 0), 0x010F) << x;
    EXPECT_EQ(grid.GetCode(2, 1, 0), 0);
}

} // namespace
