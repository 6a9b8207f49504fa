// The tile brush on a level document: the square a dab paints, growth of the grid in blocks of 16
// cells (from below the origin too, and never past what a level may hold), the eraser outside the
// grid, and undo and redo of dabs that grew the grid, and what they tell the window.

#include "Support/DemoData.h"
#include "src/Common/TileTestSupport.h"

#include "Editor/Common/LevelDocument.h"
#include "Editor/Common/TileBrush.h"
#include "Editor/Common/UndoStack.h"
#include "src/Common/Layer.h"
#include "src/Common/TileGrid.h"

#include "QelEngine/Common/MemoryStream.h"

#include "tests/Editor/Common/EditorObjectText.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

using EditorTest::WriteText;

// The corner entries of the grid that hold the tileset.
int Painted(const Layer& layer, uint8_t tileset)
{
    const TileGrid* grid = layer.GetGrid();
    int count = 0;
    for (int i = 0; grid && i + 1 < grid->GetHeight(); ++i)
        for (int j = 0; j + 1 < grid->GetWidth(); ++j)
            count += grid->GetCornerRow(i)[j] == tileset;
    return count;
}

struct BrushLevel {
    BrushLevel() : document("") { EXPECT_EQ(document.NewLevel(32, 32, 1.0f), ""); }
    Layer& Main() { return *document.GetMainLayer(); }
    GameTest::TilesetScope tilesets{false};
    LevelDocument document;
    ActionListener listener;
    UndoStack stack;
};

TEST(TileBrushTest, TheVertexUnderAPointAndWhetherTheBrushFitsInside)
{
    EXPECT_EQ(TileBrush::VertexAt({3.6f * 256.0f, 7.9f * 256.0f}, 256.0f), Qel::IntVector2(3, 7));
    EXPECT_EQ(TileBrush::VertexAt({3.4f * 256.0f, 7.5f * 256.0f}, 256.0f), Qel::IntVector2(2, 7));
    EXPECT_EQ(TileBrush::VertexAt({-10.0f, -300.0f}, 256.0f), Qel::IntVector2(-1, -2));
    EXPECT_EQ(TileBrush::VertexAt({1.0f, 1.0f}, 0.0f), std::nullopt);
    EXPECT_EQ(TileBrush::VertexAt({1.0f, 1.0f}, -4.0f), std::nullopt);
    EXPECT_EQ(TileBrush::VertexAt({1.0f, 1.0f}, std::numeric_limits<float>::quiet_NaN()), std::nullopt);
    // Far from the origin the vertex holds its 32-bit value.
    EXPECT_EQ(TileBrush::VertexAt({40000.0f * 512.0f, -40000.0f * 512.0f}, 512.0f), Qel::IntVector2(39999, -40001));

    struct Case {
        int x, brush;
        bool inside;
    } cases[] = {{1, 0, true}, {0, 0, false}, {29, 0, true}, {30, 0, false}, {3, 2, true}, {2, 2, false}, {27, 2, true}, {28, 2, false}};
    for (const Case& c : cases)
        EXPECT_EQ(TileBrush::IsVertexInside({0, 0, 31, 31}, {c.x, 10}, c.brush), c.inside) << c.x << " " << c.brush;
}

TEST(TileBrushTest, ADabInsideTheGridPaintsTheBrushSquare)
{
    for (int brush : {0, 1, 2}) {
        BrushLevel level;
        ASSERT_TRUE(TileBrush::Dab(level.document, level.listener, level.stack, level.Main(), {10, 12}, brush, 1));
        const int side = 2 * brush + 1;
        EXPECT_EQ(Painted(level.Main(), 1), side * side) << brush;
        EXPECT_EQ(level.Main().GetGrid()->GetCornerRow(12 + brush)[10 - brush], 1);
        EXPECT_EQ(level.Main().GetGridExtent(), Qel::IntAabb2(0, 0, 31, 31));
        // Undo clears it; redo gives back the same pieces, variants and all.
        const std::string painted = WriteText(level.document);
        level.stack.Undo();
        EXPECT_EQ(Painted(level.Main(), 1), 0);
        level.stack.Redo();
        EXPECT_EQ(WriteText(level.document), painted);
    }
}

TEST(TileBrushTest, ADabOutsideGrowsTheGridInBlocksOf16AndPaintsTheVertexAlone)
{
    struct Case {
        const char* name;
        Qel::IntVector2 vertex;
        Qel::IntAabb2 grown;
    } cases[] = {
        {"right", {40, 10}, {0, 0, 47, 31}},
        {"below the origin", {-3, 5}, {-16, 0, 31, 31}},
        {"at the edge", {30, 30}, {0, 0, 47, 47}},
        {"a block further out", {-17, -40}, {-32, -48, 31, 31}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BrushLevel level;
        const std::string before = WriteText(level.document);
        ASSERT_TRUE(TileBrush::Dab(level.document, level.listener, level.stack, level.Main(), c.vertex, 2, 1));
        EXPECT_EQ(level.Main().GetGridExtent(), c.grown);
        EXPECT_EQ(Painted(level.Main(), 1), 1);
        const TileGrid& grid = *level.Main().GetGrid();
        EXPECT_EQ(grid.GetCornerRow(c.vertex.y - grid.GetOffsetY())[c.vertex.x - grid.GetOffsetX()], 1);
        const std::string after = WriteText(level.document);
        level.stack.Undo();
        EXPECT_EQ(level.Main().GetGridExtent(), Qel::IntAabb2(0, 0, 31, 31));
        EXPECT_EQ(WriteText(level.document), before);
        level.stack.Redo();
        EXPECT_EQ(WriteText(level.document), after);
    }
}

// Counts what the actions tell the window.
struct CountingListener : ActionListener {
    void OnValuesChanged() override { ++values; }
    void OnTilesChanged() override { ++tiles; }
    int values = 0;
    int tiles = 0;
};

TEST(TileBrushTest, UndoAndRedoTellThePaneOnlyWhenTheGridsRectangleChanges)
{
    // Inside the grid only the tiles change, and a pane showing the layer is left alone; a dab
    // that grew the grid changes the layer's rectangle both ways.
    struct Case {
        Qel::IntVector2 vertex;
        int values, tiles; // heard over one undo and one redo
    } cases[] = {{{10, 12}, 0, 2}, {{40, 12}, 2, 0}, {{-3, -3}, 2, 0}};
    for (const Case& c : cases) {
        CountingListener heard;
        BrushLevel level;
        ASSERT_TRUE(TileBrush::Dab(level.document, heard, level.stack, level.Main(), c.vertex, 1, 1));
        heard = {};
        level.stack.Undo();
        level.stack.Redo();
        EXPECT_EQ(heard.values, c.values) << c.vertex.x;
        EXPECT_EQ(heard.tiles, c.tiles) << c.vertex.x;
    }
}

TEST(TileBrushTest, ALayerWithoutAGridGetsOneRoundTheVertex)
{
    BrushLevel level;
    level.document.InsertLayer(LevelDocument::MakeLayer("Back"), 1);
    Layer& back = *level.document.GetLayer(1);
    ASSERT_EQ(back.GetGrid(), nullptr);
    ASSERT_TRUE(TileBrush::Dab(level.document, level.listener, level.stack, back, {100, -7}, 1, 1));
    EXPECT_EQ(back.GetGridExtent(), Qel::IntAabb2(96, -16, 111, -1));
    EXPECT_EQ(Painted(back, 1), 1);
    level.stack.Undo();
    EXPECT_EQ(back.GetGrid(), nullptr);
}

TEST(TileBrushTest, TheEraserOutsideAndGrowthPastTheLimitChangeNothing)
{
    BrushLevel level;
    const std::string before = WriteText(level.document);
    EXPECT_FALSE(TileBrush::Dab(level.document, level.listener, level.stack, level.Main(), {40, 10}, 0, 0));
    std::string refusal;
    EXPECT_FALSE(TileBrush::Dab(level.document, level.listener, level.stack, level.Main(), {5000, 5000}, 0, 1, &refusal));
    EXPECT_NE(refusal, "");
    EXPECT_FALSE(TileBrush::Dab(level.document, level.listener, level.stack, level.Main(),
                                {std::numeric_limits<int>::max() - 1, std::numeric_limits<int>::min() + 1}, 2, 1));
    EXPECT_EQ(WriteText(level.document), before);
    EXPECT_FALSE(level.stack.CanUndo());
}

} // namespace
