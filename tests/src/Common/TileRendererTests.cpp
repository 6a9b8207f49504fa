// Drawing tile grids on the headless device: which piece each code shows (shapes, variants, codes
// that show nothing), layers of a cell, offsets, the map's mask, the cells visited, pieces shared
// by many cells, and drawing after the tilesets were unloaded.

#include "TileTestSupport.h"

#include "Support/LogRecorder.h"

#include "src/Common/TileGrid.h"
#include "src/Common/TileRenderer.h"
#include "src/Common/Tileset.h"

#include "QelEngine/Common/LeafTestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using GameTest::GridBlock;
using GameTest::MakeGrid;
using GameTest::RockColour;
using GameTest::RockSquare;
using Qel::Testing::Near;

namespace {

constexpr uint32_t kBlack = 0xFF000000u;

// A 32 x 32 frame shows world units 0..32 one pixel each; cells are 8 units, so a frame holds
// 4 x 4 cells and Rock's 8-unit pieces are drawn at their own size.
class TileRendererGlTest : public QelTest::LeafTest {
protected:
    void SetUp() override
    {
        LeafTest::SetUp();
        tilesets.emplace();
        tiles.SetCellSize(8.0f);
        tiles.SetViewRect({0.0f, 0.0f, 32.0f, 32.0f});
    }

    void TearDown() override
    {
        tiles.ClearTileCache();
        tilesets.reset();
        LeafTest::TearDown();
    }

    const std::vector<uint32_t>& Draw(TileGrid& grid)
    {
        tiles.SetGrid(&grid);
        tiles.Update(16);
        return DrawFrame(tiles);
    }

    // The centre pixel of a cell of the frame.
    static uint32_t CellPixel(const std::vector<uint32_t>& frame, int x, int y) { return At(frame, x * 8 + 4, y * 8 + 4); }

    std::optional<GameTest::TilesetScope> tilesets;
    TileRenderer tiles;
};

} // namespace

TEST_F(TileRendererGlTest, EachShapeShowsThePieceOfItsCorners)
{
    // The sixteen shapes: which corners are solid (1 left-top, 2 right-top, 4 left-bottom,
    // 8 right-bottom) names the piece.
    const char* const pieceOfShape[16] = {"",      "OutLT",         "OutRT", "Top",  "OutLB",  "Left",
                                          "SlashForward", "InRB",   "OutRB", "SlashBackward", "Right",
                                          "InLB",  "Bottom",        "InRT",  "InLT", "Base"};
    std::vector<std::string> lines;
    for (int shape = 0; shape < 16; ++shape) {
        EXPECT_STREQ(GetTilePieceName(shape), pieceOfShape[shape]);
        Qel::Graphic* piece = tiles.GetTileGraphic(uint16_t(0x100 | shape));
        if (shape == 0) {
            EXPECT_EQ(piece, nullptr);
        } else {
            ASSERT_NE(piece, nullptr) << shape;
            EXPECT_EQ(piece->GetName(), pieceOfShape[shape]);
        }
        lines.push_back(Qel::Sprintf("%X", 0x100 | shape));
    }
    TileGrid grid = MakeGrid(GridBlock(4, 4, 8.0f, 0, 0, lines));
    const std::vector<uint32_t>& frame = Draw(grid);
    for (int shape = 0; shape < 16; ++shape) {
        const uint32_t expected = shape == 0 ? kBlack : RockColour(RockSquare(shape, 0));
        EXPECT_TRUE(Near(CellPixel(frame, shape % 4, shape / 4), expected)) << pieceOfShape[shape];
    }
}

TEST_F(TileRendererGlTest, VariantsAndCodesThatShowNothing)
{
    GameTest::LogRecorder log;
    struct Case {
        const char* codes;
        uint32_t colour;
    } const cases[16] = {
        {"10F", RockColour(RockSquare(15, 0))},
        {"11F", RockColour(RockSquare(15, 1))},
        {"103", RockColour(RockSquare(3, 0))},
        {"113", RockColour(RockSquare(3, 1))},
        // A variant the tileset does not have shows nothing, not the next shape's piece.
        {"12F", kBlack},
        {"115", kBlack},
        {"1FF", kBlack},
        // No shape, no tileset, a tileset that does not exist.
        {"300", kBlack},
        {"F", kBlack},
        {"90F", kBlack},
        // Sand's 16-unit pieces are scaled to the cell.
        {"20F", GameTest::kSandColour},
        // Later layers draw over earlier ones; codes that show nothing leave what is below.
        {"10F 105", RockColour(RockSquare(5, 0))},
        {"105 10F", RockColour(RockSquare(15, 0))},
        {"10F 12F 90F", RockColour(RockSquare(15, 0))},
        {"", kBlack},
        {"90F 20F", GameTest::kSandColour},
    };
    std::vector<std::string> lines;
    for (const Case& c : cases)
        lines.push_back(c.codes);
    TileGrid grid = MakeGrid(GridBlock(4, 4, 8.0f, 0, 0, lines));
    const std::vector<uint32_t>& frame = Draw(grid);
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(Near(CellPixel(frame, i % 4, i / 4), cases[i].colour)) << cases[i].codes;
    for (const char* code : {"12F", "1FF", "90F"})
        EXPECT_EQ(tiles.GetTileGraphic(uint16_t(std::stoi(code, nullptr, 16))), nullptr) << code;

    // The missing tileset is reported once, not once per cell or frame.
    Draw(grid);
    const std::string warning = "Warning: there is no tileset 9; its tiles are not drawn\n";
    const size_t first = log.Text().find(warning);
    EXPECT_NE(first, std::string::npos) << log.Text();
    EXPECT_EQ(log.Text().find(warning, first + 1), std::string::npos) << log.Text();
}

TEST_F(TileRendererGlTest, CellsArePlacedByTheGridOffset)
{
    // A 2 x 2 grid whose first cell is cell (1, 2) of the world.
    TileGrid grid = MakeGrid(GridBlock(2, 2, 8.0f, 1, 2, {"10F", "", "", "103"}));
    const std::vector<uint32_t>& frame = Draw(grid);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const uint32_t expected = x == 1 && y == 2   ? RockColour(RockSquare(15, 0))
                                      : x == 2 && y == 3 ? RockColour(RockSquare(3, 0))
                                                         : kBlack;
            EXPECT_TRUE(Near(CellPixel(frame, x, y), expected)) << x << ", " << y;
        }
    // The piece covers exactly its cell.
    EXPECT_TRUE(Near(At(frame, 8, 16), RockColour(RockSquare(15, 0))));
    EXPECT_TRUE(Near(At(frame, 15, 23), RockColour(RockSquare(15, 0))));
    EXPECT_EQ(At(frame, 7, 16), kBlack);
    EXPECT_EQ(At(frame, 8, 15), kBlack);
}

TEST_F(TileRendererGlTest, OnlyVisibleCellsAreVisitedAndDrawn)
{
    TileGrid grid(256, 256, 1);
    grid.SetCellSize(8.0f);
    tiles.SetGrid(&grid);
    // Grown by a quarter unit, (10, 10)-(30, 20) touches cells 1..4 across and 1..3 down.
    tiles.SetViewRect({10.0f, 10.0f, 30.0f, 20.0f});
    EXPECT_EQ(tiles.GetVisibleCells(), Qel::IntAabb2(1, 1, 4, 3));
    tiles.ResetVisitedCellCount();
    tiles.Update(16);
    EXPECT_EQ(tiles.GetVisitedCellCount(), 12);
    const std::vector<uint32_t>& frame = DrawFrame(tiles);
    EXPECT_EQ(tiles.GetVisitedCellCount(), 24);
    EXPECT_EQ(CellPixel(frame, 0, 0), kBlack);
    EXPECT_EQ(CellPixel(frame, 0, 2), kBlack);
    EXPECT_TRUE(Near(CellPixel(frame, 1, 1), RockColour(RockSquare(15, 0))));
    EXPECT_TRUE(Near(CellPixel(frame, 3, 3), RockColour(RockSquare(15, 0))));

    // A view beside the grid visits nothing.
    tiles.SetViewRect({-100.0f, -100.0f, -50.0f, -50.0f});
    tiles.ResetVisitedCellCount();
    tiles.Update(16);
    EXPECT_EQ(tiles.GetVisitedCellCount(), 0);
    EXPECT_TRUE(tiles.GetActiveTiles().empty());
}

TEST_F(TileRendererGlTest, APieceSharedByManyCellsAdvancesOncePerFrame)
{
    TileGrid grid = MakeGrid(GridBlock(3, 1, 8.0f, 0, 0, {"10F", "10F 103", "10F"}));
    tiles.SetGrid(&grid);
    tiles.Update(16);
    tiles.Update(20);
    ASSERT_EQ(tiles.GetActiveTiles().size(), 2u);
    EXPECT_EQ(tiles.GetActiveTiles()[0], tiles.GetTileGraphic(0x10F));
    EXPECT_EQ(tiles.GetActiveTiles()[1], tiles.GetTileGraphic(0x103));
    EXPECT_EQ(tiles.GetTileGraphic(0x10F)->GetTime(), 36);
    EXPECT_EQ(tiles.GetTileGraphic(0x103)->GetTime(), 36);
    EXPECT_EQ(tiles.GetFrameStamp(), 2);
}

TEST_F(TileRendererGlTest, NothingIsDrawnBeforeTheFirstUpdateOrWithoutAGrid)
{
    TileGrid grid = MakeGrid(GridBlock(1, 1, 8.0f, 0, 0, {"10F"}));
    tiles.SetGrid(&grid);
    tiles.Update(0);
    TileRenderer fresh;
    fresh.SetGrid(&grid);
    fresh.SetCellSize(8.0f);
    fresh.SetViewRect({0.0f, 0.0f, 32.0f, 32.0f});
    // Drawn without the tree's walk, which would skip a graphic never updated.
    fresh.AcquireResources();
    renderer.BeginRenderFrame();
    renderer.ClearScreen(kBlack);
    renderer.SetProjection2d(Qel::Vector2(0, 0), Qel::Vector2(32, 32));
    fresh.Render(Qel::RenderState());
    // A grid taken away after the update.
    tiles.SetGrid(nullptr);
    tiles.Render(tiles.ComputeRenderState(Qel::RenderState()));
    renderer.EndRenderFrame();
    EXPECT_EQ(CellPixel(host.frames.back(), 0, 0), kBlack);
}

TEST_F(TileRendererGlTest, TheMapDimsAndHidesCellsByItsMask)
{
    tilesets.emplace(true);
    TileGrid grid = MakeGrid(GridBlock(4, 1, 8.0f, 0, 0, {"10F", "10F", "10F", "20F"}));
    const uint8_t explored[4] = {0, 1, 2, 2};
    tiles.SetMapMode(true);
    tiles.SetVisibleCells({-999, -999, 999, 999});
    tiles.SetVisibilityMask(explored);
    const std::vector<uint32_t>& frame = Draw(grid);
    const uint32_t base = RockColour(RockSquare(15, 0));
    auto dimmed = [](uint32_t c, int shift) { return ((c >> shift) & 0xFF) * 90 / 255; };
    EXPECT_EQ(CellPixel(frame, 0, 0), kBlack) << "never seen";
    // Blended over black at alpha 90; the frame's own alpha is not compared.
    EXPECT_TRUE(Near(CellPixel(frame, 1, 0) | 0xFF000000u,
                     0xFF000000u | dimmed(base, 16) << 16 | dimmed(base, 8) << 8 | dimmed(base, 0)));
    EXPECT_TRUE(Near(CellPixel(frame, 2, 0), base));
    // Map pieces are 25 units a cell and scaled to it.
    EXPECT_TRUE(Near(At(frame, 23, 7), base));
    // Sand's map pieces are outdated: the map shows nothing for them.
    EXPECT_EQ(CellPixel(frame, 3, 0), kBlack);
}

TEST_F(TileRendererGlTest, ClippedDrawingKeepsToTheBox)
{
    TileGrid grid(4, 4, 1);
    grid.SetCellSize(8.0f);
    tiles.SetGrid(&grid);
    tiles.Update(16);
    tiles.AcquireResources();
    renderer.BeginRenderFrame();
    renderer.ClearScreen(kBlack);
    renderer.SetProjection2d(Qel::Vector2(0, 0), Qel::Vector2(32, 32));
    // A box inside cell (1, 1) reaches cell (2, 2) through the rounding up of its far side.
    tiles.RenderClipped(Qel::RenderState(), {9.0f, 9.0f, 14.0f, 14.0f});
    renderer.EndRenderFrame();
    tiles.ReleaseResources();
    const std::vector<uint32_t>& frame = host.frames.back();
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const bool inside = x >= 1 && x <= 2 && y >= 1 && y <= 2;
            EXPECT_TRUE(Near(CellPixel(frame, x, y), inside ? RockColour(RockSquare(15, 0)) : kBlack)) << x << ", " << y;
        }
    EXPECT_EQ(tiles.GetVisibleCells(), Qel::IntAabb2(-1, -1, 5, 5)) << "restored";
}

TEST_F(TileRendererGlTest, AfterAnUnloadNothingIsDrawnUntilTheNextLoad)
{
    TileGrid grid = MakeGrid(GridBlock(1, 1, 8.0f, 0, 0, {"10F"}));
    Draw(grid);
    ASSERT_NE(tiles.GetTileGraphic(0x10F), nullptr);
    tiles.Update(16);

    UnloadTilesets();
    // The pieces of the last update belonged to the unloaded tilesets.
    tiles.AcquireResources();
    renderer.BeginRenderFrame();
    renderer.ClearScreen(kBlack);
    renderer.SetProjection2d(Qel::Vector2(0, 0), Qel::Vector2(32, 32));
    tiles.Render(tiles.ComputeRenderState(Qel::RenderState()));
    renderer.EndRenderFrame();
    tiles.ReleaseResources();
    EXPECT_EQ(CellPixel(host.frames.back(), 0, 0), kBlack);
    EXPECT_EQ(tiles.GetTileGraphic(0x10F), nullptr);
    EXPECT_EQ(CellPixel(Draw(grid), 0, 0), kBlack);

    LoadTilesets(false);
    EXPECT_TRUE(Near(CellPixel(Draw(grid), 0, 0), RockColour(RockSquare(15, 0))));
}
