// The tile-grid block of the level file: read, written back byte for byte, its header and line
// forms, the sizes a file may not claim, where the stream stands afterwards, and the cell under a
// world point.

#include "src/Common/TileGrid.h"
#include "src/Common/TileTestSupport.h"

#include "QelEngine/Common/MemoryStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

using GameTest::WriteGrid;

TileGrid ReadGrid(const std::string& text, const std::string& name = {})
{
    Qel::MemoryStream stream(text.data(), static_cast<int32_t>(text.size()), 0);
    TileGrid grid;
    grid.Read(stream, name);
    return grid;
}

} // namespace

TEST(TileGridTest, BlocksAsTheWriterWritesThemReadBackByteForByte)
{
    const char* const blocks[] = {
        // 2 x 2, every cell of a different fill, the unused last row and column of corners too.
        "2 x 2 x 1.000000 (ofs 0 x 0)\n"
        "10F\n"
        "\n"
        "103 20C\n"
        "1FF 2F3 3F5 4FA\n"
        "1\n"
        "FF\n"
        "0\n"
        "2\n",
        // Negative offsets, a fractional cell size, a row of three.
        "3 x 1 x 0.500000 (ofs -4 x 7)\n"
        "\n"
        "A0F\n"
        "\n"
        "A\n"
        "0\n"
        "0\n",
        // No cells at all.
        "0 x 0 x 2.000000 (ofs 0 x 0)\n",
    };
    for (const char* block : blocks) {
        SCOPED_TRACE(block);
        EXPECT_EQ(WriteGrid(ReadGrid(block)), block);
    }
}

TEST(TileGridTest, HeaderLinesMayEndEarly)
{
    struct Case {
        const char* header;
        int width, height;
        float cellSize;
        int offsetX, offsetY;
    } const cases[] = {
        {"2 x 3", 2, 3, 1.0f, 0, 0},
        {"2 x 3 x 0.25", 2, 3, 0.25f, 0, 0},
        {"2 x 3 x 4 (ofs -1", 2, 3, 4.0f, -1, 0},
        {"2x3x4(ofs 5x-6)", 2, 3, 4.0f, 5, -6},
        {"  2   x 3 x 4.5 (ofs 5 x 6) trailing", 2, 3, 4.5f, 5, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        std::string block = std::string(c.header) + "\n";
        for (int i = 0; i < 2 * c.width * c.height; ++i)
            block += i < c.width * c.height ? "\n" : "0\n";
        const TileGrid grid = ReadGrid(block);
        EXPECT_EQ(grid.GetWidth(), c.width);
        EXPECT_EQ(grid.GetHeight(), c.height);
        EXPECT_FLOAT_EQ(grid.GetCellSize(), c.cellSize);
        EXPECT_FLOAT_EQ(grid.GetInvCellSize(), 1.0f / c.cellSize);
        EXPECT_EQ(grid.GetOffsetX(), c.offsetX);
        EXPECT_EQ(grid.GetOffsetY(), c.offsetY);
    }
}

TEST(TileGridTest, CodeLinesFillTheLayersFromTheFirst)
{
    struct Case {
        const char* line;
        uint16_t codes[4];
    } const cases[] = {
        {"", {0, 0, 0, 0}},
        {"   ", {0, 0, 0, 0}},
        {"103 20C", {0x103, 0x20C, 0, 0}},
        {"1 2 3 4 5", {1, 2, 3, 4}},
        // Above 0xFFFF only the low 16 bits stay.
        {"12345", {0x2345, 0, 0, 0}},
        {"0x10f 0X20e", {0x10F, 0x20E, 0, 0}},
        // Reading stops at the first thing that is no number.
        {"10F zz 20F", {0x10F, 0, 0, 0}},
        {"\t1ff\t2fe", {0x1FF, 0x2FE, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const TileGrid grid = ReadGrid(std::string("1 x 1\n") + c.line + "\n0\n");
        for (int layer = 0; layer < TileGrid::LayerCount; ++layer)
            EXPECT_EQ(grid.GetCode(0, 0, layer), c.codes[layer]) << "layer " << layer;
    }
}

TEST(TileGridTest, OnlyCodesThatNameATilesetAreWritten)
{
    const TileGrid grid = ReadGrid("1 x 1\n0F 103 7 20C\n5\n");
    EXPECT_EQ(WriteGrid(grid), "1 x 1 x 1.000000 (ofs 0 x 0)\n103 20C\n5\n");
}

TEST(TileGridTest, LinesEndAtLineFeedCarriageReturnOrBoth)
{
    for (const char* eol : {"\n", "\r", "\r\n"}) {
        const std::string e = eol;
        const TileGrid grid = ReadGrid("1 x 2" + e + "10F" + e + e + "3" + e + "FF" + e);
        EXPECT_EQ(grid.GetCode(0, 0, 0), 0x10F);
        EXPECT_EQ(grid.GetCode(0, 1, 0), 0);
        EXPECT_EQ(grid.GetCornerRow(0)[0], 3);
    }
}

TEST(TileGridTest, TheStreamStandsJustBehindTheBlock)
{
    const std::string block = "2 x 1\r\n10F\r\n\r\n3\r\nFF\r\n";
    const std::string text = block + "\"Layer\" {\n}\n";
    Qel::MemoryStream stream(text.data(), static_cast<int32_t>(text.size()), 0);
    TileGrid grid;
    grid.Read(stream);
    EXPECT_EQ(stream.GetPosition(), static_cast<int32_t>(block.size()));

    // A block that is the last thing in the data, without a last line end.
    const std::string last = "1 x 1\n10F\n7";
    Qel::MemoryStream end(last.data(), static_cast<int32_t>(last.size()), 0);
    grid.Read(end);
    EXPECT_EQ(end.GetPosition(), end.GetSize());
    EXPECT_EQ(grid.GetCode(0, 0, 0), 0x10F);
}

TEST(TileGridDeathTest, BadBlocksAreFatalAndNameTheLine)
{
    struct Case {
        const char* text;
        const char* message;
    } const cases[] = {
        {"5\n", R"re(A tile grid.s header "WIDTH x HEIGHT x CELL SIZE \(ofs X x Y\)" was expected, not "5", on line 1)re"},
        {"x 4\n", R"(header .* was expected, not "x 4", on line 1)"},
        {"", R"(The data ends where a tile grid.s header .* was expected)"},
        // Sizes: negative, one of them zero, more cells than the limit or than the data has lines.
        {"-2 x 2\n\n\n\n\n0\n0\n0\n0\n", "A tile grid of 0 x 0 cells or of at least 1 x 1 was expected, not -2 x 2, on line 1"},
        {"0 x 3\n", "A tile grid of 0 x 0 cells or of at least 1 x 1 was expected, not 0 x 3"},
        {"65536 x 65536\n", "A tile grid of at most 16777216 cells was expected, not 65536 x 65536"},
        {"2147483647 x 2147483647\n", "A tile grid of at most 16777216 cells was expected, not 2147483647 x 2147483647"},
        {"100 x 100\n\n0\n", "The tile grid of 100 x 100 cells has a code line and a corner line for each cell, but the "
                             "data ends before them, on line 1"},
        // Cell sizes that leave nothing to draw, corners far beyond any level.
        {"1 x 1 x 0\n\n0\n", "A tile grid.s cell size of at least 1e-06 was expected, not 0, on line 1"},
        {"1 x 1 x -1\n\n0\n", "cell size of at least 1e-06 was expected, not -1"},
        {"1 x 1 x 0.0000001\n\n0\n", "cell size of at least 1e-06 was expected, not 1e-07"},
        {"1 x 1 x nan\n\n0\n", "cell size of at least 1e-06 was expected, not nan"},
        {"1 x 1 x inf\n\n0\n", "cell size of at least 1e-06 was expected, not inf"},
        // Beyond it, the corners of a grid would lie past every finite place.
        {"1 x 1 x 340282346638528859811704183484516925440\n\n0\n",
         "cell size of at most 10000 was expected, not 3\\.40282e\\+38"},
        {"1 x 1 x 10000.5\n\n0\n", "cell size of at most 10000 was expected, not 10000.5"},
        {"2 x 1 x 1 (ofs 2147483647 x 0)\n\n\n0\n0\n",
         R"(A tile grid within 268435456 cells of 0 was expected, not 2 x 1 cells at \(2147483647, 0\))"},
        {"8 x 1 x 1 (ofs 2147483640 x 0)\n\n\n\n\n\n\n\n\n0\n0\n0\n0\n0\n0\n0\n0\n", "within 268435456 cells of 0 was expected"},
        {"1 x 1 x 1 (ofs 0 x -2147483648)\n\n0\n", "within 268435456 cells of 0 was expected"},
        {"1 x 1 x 1 (ofs 268435456 x 0)\n\n0\n", "within 268435456 cells of 0 was expected"},
        // Corner lines: one number, at most FF. The first corner line of 2 x 1 is line 4.
        {"2 x 1\n\n\n100\n0\n", R"(corner line with a tileset number from 0 to FF was expected, not "100", on line 4)"},
        {"2 x 1\n\n\n0\n-1\n", R"(was expected, not "-1", on line 5)"},
        {"2 x 1\n\n\n\n0\n", R"(was expected, not "", on line 4)"},
        {"2 x 1\n\n\nFFFFFFFFFFFFFFFFFFFF\n0\n", "was expected, not \"FFFFFFFFFFFFFFFFFFFF\", on line 4"},
        // The data ends too early.
        {"2 x 1\n\n\n0\n", "The data ends where the tile grid.s corner line 2 of 2 was expected"},
        {"2 x 1\n0000\n", "The data ends where the tile grid.s code line 2 of 2 was expected"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_DEATH(ReadGrid(c.text), c.message);
    }
}

TEST(TileGridDeathTest, ErrorsNameTheFileAndItsLine)
{
    // The block starts on line 3 of the file; its fourth line is line 6.
    const std::string text = "first\nsecond\n2 x 1\n\n\n100\n0\n";
    Qel::MemoryStream stream(text.data(), static_cast<int32_t>(text.size()), 0);
    stream.Seek(13, Qel::Stream::FromStart);
    TileGrid grid;
    EXPECT_DEATH(grid.Read(stream, "Levels/Deep.vql"),
                 R"(not "100"\s+File: Levels/Deep.vql, line 6)");
    // A quoted line is cut short.
    EXPECT_DEATH(ReadGrid(std::string(500, '7') + "\n"), R"(not "7{80}\.\.\.")");
}

TEST(TileGridTest, WorldPointsFallInTheCellThatCoversThem)
{
    TileGrid grid = ReadGrid("2 x 2 x 0.500000 (ofs -3 x 2)\n\n\n\n\n0\n0\n0\n0\n");
    struct Case {
        float x, y;
        int cellX, cellY;
    } const cases[] = {
        // Cell (0, 0) covers world x -1.5 up to -1.0 and y 1.0 up to 1.5.
        {-1.5f, 1.0f, 0, 0},
        {-1.01f, 1.49f, 0, 0},
        {-1.0f, 1.5f, 1, 1},
        {-1.51f, 0.99f, -1, -1},
        {0.0f, 0.0f, 3, -2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(grid.WorldToCell(c.x, c.y), Qel::IntVector2(c.cellX, c.cellY)) << c.x << ", " << c.y;

    // Points far outside the grid, or not numbers at all, still give cells: held to the grid
    // plus a margin, so that corners around them can be counted without overflow.
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr int margin = TileGrid::CellMargin;
    EXPECT_EQ(grid.WorldToCell(inf, -inf), Qel::IntVector2(2 + margin, -margin));
    EXPECT_EQ(grid.WorldToCell(-3.0e38f, 3.0e38f), Qel::IntVector2(-margin, 2 + margin));
    EXPECT_EQ(grid.WorldToCorner(-3.0e38f, 3.0e38f), Qel::IntVector2(-margin - 1, 1 + margin));
    EXPECT_EQ(grid.NearestCorner(3.0e38f, -inf), Qel::IntVector2(2 + margin, -margin));
    EXPECT_EQ(grid.WorldToCell(std::nanf(""), 0.0f).x, 3);
}

TEST(TileGridTest, ANewGridIsFilledWithOneTileset)
{
    const TileGrid grid(3, 2, 7);
    EXPECT_EQ(WriteGrid(grid), "3 x 2 x 1.000000 (ofs 0 x 0)\n70F\n70F\n70F\n70F\n70F\n70F\n7\n7\n7\n7\n7\n7\n");
}
