// Editing tile grids and layers: painting corners and the codes they give, mending variants a
// tileset lacks, resizing a layer's grid, and copying a layer.

#include "TileTestSupport.h"

#include "src/Common/Layer.h"
#include "src/Common/TileGrid.h"
#include "src/Common/Tileset.h"

#include "QelEngine/Common/Image.h"
#include "QelEngine/Common/MemoryStream.h"
#include "QelEngine/Common/Scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

using GameTest::TilesetScope;
using GameTest::WriteGrid;

namespace {

// The fixtures: Rock (index 1) has every shape, two variants of Top (3) and Base (15); Sand
// (index 2) has one Base piece only.
constexpr uint8_t kRock = 1;
constexpr uint8_t kSand = 2;

std::string WriteLayer(const Layer& layer)
{
    Qel::MemoryStream stream(0, Qel::MemoryStream::AutoResize);
    layer.Write(stream);
    return std::string(reinterpret_cast<const char*>(stream.GetData()), size_t(stream.GetSize()));
}

std::vector<uint16_t> Codes(const TileGrid& grid, int x, int y)
{
    std::vector<uint16_t> codes;
    for (int k = 0; k < TileGrid::LayerCount; ++k)
        codes.push_back(grid.GetCode(x, y, k));
    return codes;
}

TEST(TileGridEditingTest, ACellGetsOnePiecePerTilesetInListOrder)
{
    const TilesetScope tilesets;
    struct Case {
        const char* what;
        std::array<uint8_t, 4> corners;
        // Per code: tileset and shape; the variant is checked against the tileset.
        std::vector<uint16_t> pieces;
    };
    const Case cases[] = {
        {"empty", {0, 0, 0, 0}, {0, 0, 0, 0}},
        {"full rock", {kRock, kRock, kRock, kRock}, {0x010F, 0, 0, 0}},
        {"rock on top, sand below", {kRock, kRock, kSand, kSand}, {0x0103, 0x020C, 0, 0}},
        {"sand on top, rock below: the list order decides", {kSand, kSand, kRock, kRock}, {0x010C, 0x0203, 0, 0}},
        {"a rock diagonal has a piece of its own", {0, kRock, kRock, 0}, {0x0106, 0, 0, 0}},
        {"corner 3 alone", {0, 0, 0, kSand}, {0x0208, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto codes = TileGrid::ComputeCellCodes(c.corners);
        for (size_t k = 0; k < codes.size(); ++k) {
            EXPECT_EQ(codes[k] & 0xFF0F, c.pieces[k]) << "code " << k;
            if (codes[k]) {
                const Tileset* tileset = GetTilesetByIndex(TileGrid::GetTilesetIndex(codes[k]));
                EXPECT_LT(TileGrid::GetVariant(codes[k]), std::max<int>(tileset->pieceCounts[size_t(codes[k] & 15)], 1));
            }
        }
    }
}

TEST(TileGridEditingTest, ADiagonalWithoutAPieceSplitsIntoItsCornersInEitherOrder)
{
    const TilesetScope tilesets;
    // Sand has no diagonal pieces: corners 1 and 2 are shapes 4 and 2, corners 0 and 3 shapes 1
    // and 8; with rock on the other diagonal, rock's piece comes first.
    std::set<std::vector<uint16_t>> seen;
    for (int draw = 0; draw < 64; ++draw) {
        const auto sand = TileGrid::ComputeCellCodes({0, kSand, kSand, 0});
        seen.insert({sand.begin(), sand.end()});
        const auto both = TileGrid::ComputeCellCodes({kSand, kRock, kRock, kSand});
        EXPECT_EQ(both[0] & 0xFF0F, 0x0106);
        EXPECT_TRUE((both[1] == 0x0201 && both[2] == 0x0208) || (both[1] == 0x0208 && both[2] == 0x0201));
        EXPECT_EQ(both[3], 0);
    }
    EXPECT_EQ(seen, (std::set<std::vector<uint16_t>>{{0x0204, 0x0202, 0, 0}, {0x0202, 0x0204, 0, 0}}));

    // Variants are drawn among those the tileset has.
    std::set<int> variants;
    for (int draw = 0; draw < 64; ++draw)
        variants.insert(TileGrid::GetVariant(TileGrid::MakeTileCode(kRock, 15)));
    EXPECT_EQ(variants, (std::set<int>{0, 1}));
    EXPECT_EQ(TileGrid::MakeTileCode(kSand, 15), 0x020F);
    EXPECT_EQ(TileGrid::MakeTileCode(kSand, 5), 0x0205);
}

TEST(TileGridEditingTest, PaintingACornerRebuildsTheCellsAroundIt)
{
    const TilesetScope tilesets;
    TileGrid grid(4, 4, 0);
    grid.FillRect(1, 1, 1, 1, kSand, true);
    // The four cells that share corner (1, 1), each with the piece of its corner of it.
    EXPECT_EQ(Codes(grid, 1, 1), (std::vector<uint16_t>{0x0208, 0, 0, 0}));
    EXPECT_EQ(Codes(grid, 2, 1), (std::vector<uint16_t>{0x0204, 0, 0, 0}));
    EXPECT_EQ(Codes(grid, 1, 2), (std::vector<uint16_t>{0x0202, 0, 0, 0}));
    EXPECT_EQ(Codes(grid, 2, 2), (std::vector<uint16_t>{0x0201, 0, 0, 0}));
    // A new grid's cells hold the full piece of its tileset, 0 here: they were not touched.
    EXPECT_EQ(Codes(grid, 0, 0), (std::vector<uint16_t>{0x000F, 0, 0, 0}));
    EXPECT_EQ(grid.GetCornerOrEmpty(1, 1), kSand);

    // Without rebuilding, only the corners change.
    grid.FillRect(0, 0, 2, 0, kSand, false);
    EXPECT_EQ(Codes(grid, 1, 0), (std::vector<uint16_t>{0x000F, 0, 0, 0}));
    EXPECT_EQ(grid.GetCornerOrEmpty(2, 0), kSand);
}

TEST(TileGridEditingTest, BorderCellsAreDrawnFromTheNearestCornerButCollideAsEmpty)
{
    const TilesetScope tilesets;
    // Corner (0, 0) is solid, everything round the grid's edge beyond it is not painted.
    TileGrid grid(4, 4, 0);
    grid.FillRect(0, 0, 0, 0, kRock, true);
    // Drawing: cell (0, 0) takes corner (0, 0) for all four of its corners and is drawn full;
    // cells (1, 0) and (0, 1) take it for two.
    EXPECT_EQ(grid.GetCode(0, 0, 0) & 0xFF0F, 0x010F);
    EXPECT_EQ(grid.GetCode(1, 0, 0) & 0xFF0F, 0x0105);
    EXPECT_EQ(grid.GetCode(0, 1, 0) & 0xFF0F, 0x0103);
    // Collision: the corners outside the range are empty, so the same cell is solid only at
    // its right-bottom corner.
    EXPECT_EQ(grid.GetCornerOrEmpty(-1, -1), 0);
    EXPECT_EQ(grid.GetCornerOrEmpty(0, -1), 0);
    EXPECT_EQ(grid.GetCornerOrEmpty(-1, 0), 0);
    EXPECT_EQ(grid.GetCornerOrEmpty(0, 0), kRock);
}

TEST(TileGridEditingTest, VariantsATilesetLacksAreDrawnAgain)
{
    const TilesetScope tilesets;
    // Cell 0: Rock Base variant 7 (Rock has 2), Sand Base variant 1 (Sand has 1); cell 1: fine
    // codes and a code of no tileset; cell 2: Sand's Top, which Sand has no piece of; cell 3: a
    // tileset that does not exist.
    TileGrid grid = GameTest::MakeGrid("2 x 2\n17F 21F\n11F 103 0F7\n203\n90F\n0\n0\n0\n0\n");
    std::vector<Qel::IntVector2> unmendable;
    EXPECT_TRUE(grid.RegenerateMissingTiles(&unmendable));
    EXPECT_LT(TileGrid::GetVariant(grid.GetCode(0, 0, 0)), 2);
    EXPECT_EQ(grid.GetCode(0, 0, 0) & 0xFF0F, 0x010F);
    EXPECT_EQ(grid.GetCode(0, 0, 1), 0x020F);
    EXPECT_EQ(Codes(grid, 1, 0), (std::vector<uint16_t>{0x011F, 0x0103, 0x00F7, 0}));
    EXPECT_EQ(grid.GetCode(0, 1, 0), 0x0203);
    EXPECT_EQ(grid.GetCode(1, 1, 0), 0x090F);
    EXPECT_EQ(unmendable, (std::vector<Qel::IntVector2>{{0, 1}}));

    // Nothing left to mend: nothing changes.
    const std::string before = WriteGrid(grid);
    EXPECT_FALSE(grid.RegenerateMissingTiles());
    EXPECT_EQ(WriteGrid(grid), before);
}

TEST(LayerEditingTest, TheTileRectangleKeepsCellsAtTheirPlaces)
{
    Layer layer;
    ASSERT_EQ(layer.SetTileSize(1.0f), "");
    ASSERT_EQ(layer.SetTileLayerRect({0, 0, 3, 2}), "");
    // A new grid: the header, an empty line per cell, a 0 per corner.
    std::string empty = "4 x 3 x 1.000000 (ofs 0 x 0)\n" + std::string(12, '\n');
    for (int i = 0; i < 12; ++i)
        empty += "0\n";
    EXPECT_EQ(WriteGrid(*layer.GetGrid()), empty);
    EXPECT_EQ(WriteLayer(layer), "\"Layer\" {\n\tHasTileLayer true\n}\n" + empty);

    layer.GetGrid()->GetCodeRow(1)[2 * TileGrid::LayerCount] = 0x0103;
    layer.GetGrid()->GetCodeRow(1)[2 * TileGrid::LayerCount + 1] = 0x020C;
    layer.GetGrid()->GetCornerRow(1)[2] = 5;
    const TileGrid* painted = layer.GetGrid();
    // The same rectangle again leaves the grid and its paint alone.
    ASSERT_EQ(layer.SetTileLayerRect({0, 0, 3, 2}), "");
    EXPECT_EQ(layer.GetGrid(), painted);

    // Grown to the left and up: the painted cell (2, 1) is still at (2, 1), now grid cell (4, 3).
    ASSERT_EQ(layer.SetTileLayerRect({-2, -2, 3, 2}), "");
    const TileGrid& grown = *layer.GetGrid();
    EXPECT_EQ(grown.GetWidth(), 6);
    EXPECT_EQ(grown.GetOffsetX(), -2);
    EXPECT_EQ(grown.GetCode(4, 3, 0), 0x0103);
    EXPECT_EQ(grown.GetCode(4, 3, 1), 0x020C);
    EXPECT_EQ(grown.GetCornerOrEmpty(4, 3), 5);
    EXPECT_EQ(grown.GetCellSize(), 1.0f);
    EXPECT_EQ(layer.GetGridExtent(), Qel::IntAabb2(-2, -2, 3, 2));
    EXPECT_NE(WriteGrid(grown).find("\n103 20C\n"), std::string::npos);

    // Cut so the cell falls out, then one cell wide: no grid, and nothing of it is written.
    ASSERT_EQ(layer.SetTileLayerRect({-2, -2, 1, 0}), "");
    EXPECT_EQ(WriteGrid(*layer.GetGrid()).find("103"), std::string::npos);
    ASSERT_EQ(layer.SetTileLayerRect({0, 0, 0, 5}), "");
    EXPECT_EQ(layer.GetGrid(), nullptr);
    EXPECT_EQ(WriteLayer(layer), "\"Layer\" {\n}\n");

    // The tile size reaches the grid.
    ASSERT_EQ(layer.SetTileLayerRect({0, 0, 1, 1}), "");
    ASSERT_EQ(layer.SetTileSize(0.5f), "");
    EXPECT_EQ(layer.GetGrid()->GetCellSize(), 0.5f);
    EXPECT_EQ(layer.GetGrid()->GetInvCellSize(), 2.0f);
}

TEST(LayerEditingTest, ACopyEqualsItsLayerButForTheFlags)
{
    Layer layer;
    layer.SetName("Reef");
    layer.SetMain(true);
    layer.SetLocked(true);
    layer.SetSpeedFactor(0.5f);
    layer.SetOffset({3.0f, -1.0f});
    layer.SetColor(Qel::Color(0x80FF4020u));
    ASSERT_EQ(layer.SetTileSize(0.5f), "");
    ASSERT_EQ(layer.SetTileLayerRect({-1, 2, 2, 4}), "");
    layer.GetGrid()->GetCodeRow(1)[0] = 0x0103;
    auto* kelp = new Qel::Image;
    kelp->SetName("Kelp");
    kelp->SetPosition({512.0f, -256.0f});
    layer.GetLevelGraphics()->GetChildren().Add(kelp);

    const std::unique_ptr<Layer> copy = layer.Duplicate();
    EXPECT_FALSE(copy->IsMain());
    EXPECT_FALSE(copy->IsLocked());
    EXPECT_EQ(copy->GetSpeedFactor(), 0.5f);
    EXPECT_EQ(copy->GetOffset(), Qel::Vector2(3.0f, -1.0f));
    EXPECT_EQ(copy->GetTileSize(), 0.5f);
    EXPECT_EQ(copy->GetGridExtent(), layer.GetGridExtent());
    layer.SetMain(false);
    layer.SetLocked(false);
    EXPECT_EQ(WriteLayer(*copy), WriteLayer(layer));
    ASSERT_EQ(copy->GetLevelGraphics()->GetChildren().GetCount(), 1u);
    const auto* copied = Qel::DynamicCast<Qel::Image>(copy->GetLevelGraphics()->GetChildren().Get(0));
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, kelp);
    EXPECT_EQ(copied->GetPosition(), kelp->GetPosition());
}

} // namespace
