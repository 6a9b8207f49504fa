#pragma once
// The stage that programs running the game's layers and levels outside the test harness build
// for themselves (the benchmarks and the fuzz targets): a scratch data folder holding the
// tilesets' list and piece scenes, the effects and characters a playing level and its avatar take
// their graphics from, and level files; and caves, as corner pictures written as tile-grid blocks.
// The game tests' harness writes its grids through the same block writer.

#include "src/Common/GameVariables.h"
#include "src/Common/Tileset.h"

#include "QelEngine/Common/BundleSystem.h"
#include "QelEngine/Common/StringUtils.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace GameTest {

// A new folder under the system's temporary folder, named after prefix ("qeltiles" gives
// "qeltiles-XXXXXX").
inline std::string MakeScratchFolder(const std::string& prefix)
{
    std::string folder = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (!::mkdtemp(folder.data()))
        std::abort();
    return folder;
}

// A tileset scene of pixels x pixels images, variants(shape) of them for every piece shape, each
// with the texture path texture(shape, variant) ("" for none).
template <class Variants, class Texture>
std::string PieceScene(int pixels, Variants variants, Texture texture)
{
    std::string scene = "\"Qel::Scene\" {\n Actors [\n";
    for (int shape = 1; shape < 16; ++shape) {
        for (int variant = 0; variant < variants(shape); ++variant) {
            const std::string path = texture(shape, variant);
            scene += Qel::Sprintf("  \"Qel::Image\" { Name \"%s\" Size [ %d %d ]%s }\n", GetTilePieceName(shape), pixels,
                                  pixels, path.empty() ? "" : (" TexturePath \"" + path + "\"").c_str());
        }
    }
    return scene + " ]\n}\n";
}

// One image of every piece shape, all with the same texture path ("" for none).
inline std::string PieceScene(int pixels, const std::string& texturePath = {})
{
    return PieceScene(pixels, [](int) { return 1; }, [&](int, int) { return texturePath; });
}

// A tileset scene of one image of the full piece ("Base"), pixels x pixels, without a texture.
inline std::string FullPieceScene(int pixels)
{
    return PieceScene(pixels, [](int shape) { return shape == 15 ? 1 : 0; }, [](int, int) { return std::string(); });
}

// A scratch data folder, mounted in the bundle system by Mount and deleted with the object.
class StageFolder {
public:
    explicit StageFolder(const std::string& prefix) : m_path(MakeScratchFolder(prefix))
    {
        std::filesystem::create_directories(m_path + "/Data/Tilesets");
        std::filesystem::create_directories(m_path + "/Levels");
    }
    ~StageFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    StageFolder(const StageFolder&) = delete;
    StageFolder& operator=(const StageFolder&) = delete;

    const std::string& Path() const { return m_path; }

    // A file of the folder, replaced when it exists; path is relative to the folder.
    void Write(const std::string& path, const std::string& text) const
    {
        std::filesystem::create_directories(std::filesystem::path(m_path + "/" + path).parent_path());
        std::ofstream(m_path + "/" + path, std::ios::binary | std::ios::trunc) << text;
    }

    // "Data/Tilesets/Tilesets.txt": one line a tileset ("1 Rock 8 2 \"Rock\"\n").
    void Tilesets(const std::string& list) const { Write("Data/Tilesets/Tilesets.txt", list); }
    // The piece scene of the tileset of that name.
    void TilesetScene(const std::string& name, const std::string& scene) const
    {
        Write("Data/Tilesets/" + name + ".scene", scene);
    }

    // The effects and characters libraries a level, its avatar, its train and its creatures take
    // their graphics from: bare scenes of the names they ask for, the pointer's ring with its two
    // markers, the light and the occlusion circle, a stem with a body to draw.
    void LevelScenes() const
    {
        std::string effects = "\"Qel::Scene\" {\n Actors [\n"
                              "  \"Qel::Scene\" { Name \"Cursor\" Markers [ \"Qel::Marker\" { Name \"Min\" } "
                              "\"Qel::Marker\" { Name \"Max\" Frame 10 } ] }\n"
                              "  \"Qel::Graphic\" { Name \"DefaultLight\" Size [ 64 64 ] }\n"
                              "  \"Qel::Image\" { Name \"OcclusionCircle\" Size [ 64 64 ] }\n";
        for (const char* name : {"SuperGlow", "Invincibility", "Ink", "Whirl", "Outline", "RingWeak", "RingStrong",
                                 "RingDefender", "DistanceGlow", "Bullet", "Spawn", "WallHurt"})
            effects += Qel::Sprintf("  \"Qel::Scene\" { Name \"%s\" }\n", name);
        Write("Data/effects.scene", effects + " ]\n}\n");
        Write("Data/characters.scene",
              "\"Qel::Scene\" {\n Actors [\n  \"Qel::Scene\" { Name \"Avatar\" }\n"
              "  \"Qel::Scene\" { Name \"AvatarGlow\" }\n"
              "  \"Qel::Scene\" { Name \"Stem\" Actors [ \"Qel::Graphic\" { Name \"Body\" Size [ 64 64 ] } ] }\n"
              " ]\n}\n");
    }

    void Mount() const { Qel::BundleSystem::Instance().MountPlainBundle(m_path); }

private:
    std::string m_path;
};

// The tuning a level needs to play that the game's defaults leave at zero: the camera's radii, the
// debris window and the HUD icons' flashing.
inline void TuneForPlay(GameVariables& vars)
{
    vars.DefaultCameraRadius = 6.0f;
    vars.CameraFollowRadius = 1.5f;
    vars.DebrisWindowWidth = 40.0f;
    vars.DebrisWindowHeight = 30.0f;
    vars.FriendsIconsFlashPeriod = 1.0f;
    vars.HouseIconFlashPeriod = 1.0f;
}

// The solid corners of a tile grid: entry (j, i) is the tileset of the corner point at the far
// corner of cell (j, i), 0 for open water (the block writer below knows tileset 1 only). A picture of columns x rows corners belongs to a grid
// of (columns + 1) x (rows + 1) cells; the corners of its last row and column are open.
struct CornerPicture {
    int columns = 0;
    int rows = 0;
    std::vector<uint8_t> tilesets;

    CornerPicture() = default;
    CornerPicture(int columnCount, int rowCount)
        : columns(columnCount), rows(rowCount), tilesets(size_t(columnCount) * size_t(rowCount), 0)
    {
    }

    // Character j of line i is corner (j, i): '#' a corner of tileset 1, anything else open.
    static CornerPicture FromLines(const std::vector<std::string>& lines)
    {
        CornerPicture picture(lines.empty() ? 0 : int(lines.front().size()), int(lines.size()));
        for (int i = 0; i < picture.rows; ++i)
            for (int j = 0; j < picture.columns && size_t(j) < lines[size_t(i)].size(); ++j)
                picture.Set(j, i, lines[size_t(i)][size_t(j)] == '#' ? 1 : 0);
        return picture;
    }

    // The tileset of the corner, 0 outside the picture.
    uint8_t At(int j, int i) const
    {
        return j >= 0 && i >= 0 && j < columns && i < rows ? tilesets[size_t(i) * size_t(columns) + size_t(j)] : 0;
    }
    void Set(int j, int i, uint8_t tileset) { tilesets[size_t(i) * size_t(columns) + size_t(j)] = tileset; }
};

// Caves for a side x side grid: corners of tileset 1 on the rim, and where isRock(value, row,
// column) says so of a smooth random field (coarse x coarse random points, bilinear between them).
template <class IsRock>
CornerPicture Cave(std::mt19937& random, int side, int coarse, IsRock isRock)
{
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<float> field(size_t(coarse * coarse));
    for (float& value : field)
        value = unit(random);
    auto at = [&](int x, int y) { return field[size_t(y * coarse + x)]; };
    CornerPicture corners(side - 1, side - 1);
    for (int i = 0; i < side - 1; ++i) {
        for (int j = 0; j < side - 1; ++j) {
            const float fx = float(j) / float(side) * float(coarse - 1);
            const float fy = float(i) / float(side) * float(coarse - 1);
            const int x0 = int(fx), y0 = int(fy);
            const float tx = fx - float(x0), ty = fy - float(y0);
            const float value = (at(x0, y0) * (1 - tx) + at(x0 + 1, y0) * tx) * (1 - ty) +
                                (at(x0, y0 + 1) * (1 - tx) + at(x0 + 1, y0 + 1) * tx) * ty;
            const bool rim = i == 0 || j == 0 || i == side - 2 || j == side - 2;
            if (rim || isRock(value, i, j))
                corners.Set(j, i, 1);
        }
    }
    return corners;
}

// Where a grid block lies and how large its cells are.
struct GridPlacement {
    float cellSize = 1.0f;
    int offsetX = 0;
    int offsetY = 0;
};

// The level file's tile-grid block of the picture: every cell shows, in tile layer 0, the piece of
// tileset 1 that its solid corners make (a blank line for open water; the shape's bits are the
// corners up left, up right, down left and down right), then the corner lines; visit(x, y, shape)
// sees every cell as written.
template <class Visit>
std::string TileGridBlock(const CornerPicture& corners, GridPlacement placement, Visit visit)
{
    const int width = corners.columns + 1;
    const int height = corners.rows + 1;
    auto solid = [&](int j, int i) { return corners.At(j, i) != 0; };
    std::string text = Qel::Sprintf("%d x %d x %f (ofs %d x %d)\n", width, height, double(placement.cellSize),
                                    placement.offsetX, placement.offsetY);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int shape = (solid(x - 1, y - 1) ? 1 : 0) | (solid(x, y - 1) ? 2 : 0) | (solid(x - 1, y) ? 4 : 0) |
                              (solid(x, y) ? 8 : 0);
            text += shape ? Qel::Sprintf("%X\n", 0x100 | shape) : std::string("\n");
            visit(x, y, shape);
        }
    }
    for (int i = 0; i < height; ++i)
        for (int j = 0; j < width; ++j)
            text += Qel::Sprintf("%d\n", int(corners.At(j, i)));
    return text;
}

inline std::string TileGridBlock(const CornerPicture& corners, GridPlacement placement = {})
{
    return TileGridBlock(corners, placement, [](int, int, int) {});
}

} // namespace GameTest
