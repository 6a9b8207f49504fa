#pragma once
// The tilesets the tile tests use: tests/data/tilesets holds "Data\Tilesets\Tilesets.txt" and the
// piece scenes ("Rock": every shape, two variants of "Base" and "Top"; "Sand": one "Base" piece
// of tile size 16, whose map pieces are outdated). Their pictures are written once per test
// program into a temporary folder mounted next to them: each Rock piece is a square of its own
// colour in one atlas, which the map pieces share.

#include "src/Common/TileGrid.h"
#include "src/Common/Tileset.h"

#include "QelEngine/Common/BundleSystem.h"
#include "QelEngine/Common/MemoryStream.h"
#include "QelEngine/Common/StringUtils.h"
#include "QelEngine/Common/TempFolder.h"
#include "QelEngine/PyraSources/ImageFiles.h"

#include <cstdint>
#include <string>
#include <vector>

namespace GameTest {

// The Rock atlas: 32 squares of 8 x 8 pixels in a row.
constexpr int kRockAtlasSlots = 32;
constexpr int kRockPiecePixels = 8;

// The colour of Rock's atlas square k (opaque, all different).
constexpr uint32_t RockColour(int k)
{
    return 0xFF000000u | uint32_t(40 + 6 * k) << 16 | uint32_t(230 - 6 * k) << 8 | uint32_t(20 + 3 * k);
}
constexpr uint32_t kSandColour = 0xFFC8B432u;

// The atlas square of each Rock piece by shape slot and variant (-1: the tileset has none).
constexpr int RockSquare(int shape, int variant)
{
    if (shape == 0)
        return -1;
    if (variant == 0)
        return shape - 1;
    if (variant == 1 && shape == 15)
        return 15;
    if (variant == 1 && shape == 3)
        return 16;
    return -1;
}

inline Qel::Testing::Bytes Png(int width, int height, const std::vector<uint32_t>& pixels)
{
    Qel::Testing::Bytes samples;
    for (uint32_t p : pixels)
        samples.insert(samples.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), uint8_t(p >> 24)});
    return Qel::Testing::MakePng(width, height, PNG_COLOR_TYPE_RGBA, 8, samples);
}

// Mounts the fixtures once per program.
inline void MountTilesetFixtures()
{
    static QelTest::TempFolder pictures;
    static const bool mounted = [] {
        const int width = kRockAtlasSlots * kRockPiecePixels;
        std::vector<uint32_t> rock(size_t(width * kRockPiecePixels));
        for (int y = 0; y < kRockPiecePixels; ++y)
            for (int x = 0; x < width; ++x)
                rock[size_t(y * width + x)] = RockColour(x / kRockPiecePixels);
        const Qel::Testing::Bytes rockPng = Png(width, kRockPiecePixels, rock);
        pictures.Write("Data/tilesets/Rock.png", std::string(rockPng.begin(), rockPng.end()));
        pictures.Write("Data/tilesets/_MapTiles/Rock.png", std::string(rockPng.begin(), rockPng.end()));
        const Qel::Testing::Bytes sandPng = Png(4, 4, std::vector<uint32_t>(16, kSandColour));
        pictures.Write("Data/tilesets/Sand.png", std::string(sandPng.begin(), sandPng.end()));
        Qel::BundleSystem::Instance().MountPlainBundle(QEL_TEST_DATA_DIR "/tilesets");
        Qel::BundleSystem::Instance().MountPlainBundle(pictures.Path());
        return true;
    }();
    (void)mounted;
}

// The fixture tilesets loaded for one test, unloaded after it.
class TilesetScope {
public:
    explicit TilesetScope(bool loadMapTiles = false)
    {
        MountTilesetFixtures();
        LoadTilesets(loadMapTiles);
    }
    ~TilesetScope() { UnloadTilesets(); }
    TilesetScope(const TilesetScope&) = delete;
    TilesetScope& operator=(const TilesetScope&) = delete;
};

// A grid read from the lines of a block.
inline TileGrid MakeGrid(const std::string& block)
{
    Qel::MemoryStream stream(block.data(), static_cast<int32_t>(block.size()), 0);
    TileGrid grid;
    grid.Read(stream);
    return grid;
}

// The grid's block as the level file holds it.
inline std::string WriteGrid(const TileGrid& grid)
{
    Qel::MemoryStream stream(0, Qel::MemoryStream::AutoResize);
    grid.Write(stream);
    return std::string(reinterpret_cast<const char*>(stream.GetData()), size_t(stream.GetSize()));
}

// A block of the size, cell size and offset whose cells hold the given code lines (row by row;
// missing ones empty) and whose corners are all 0.
inline std::string GridBlock(int width, int height, float cellSize, int offsetX, int offsetY,
                             const std::vector<std::string>& codeLines)
{
    std::string block = Qel::Sprintf("%d x %d x %f (ofs %d x %d)\n", width, height, double(cellSize), offsetX, offsetY);
    for (int i = 0; i < width * height; ++i)
        block += (size_t(i) < codeLines.size() ? codeLines[size_t(i)] : std::string()) + "\n";
    for (int i = 0; i < width * height; ++i)
        block += "0\n";
    return block;
}

} // namespace GameTest
