// LevelMaker: generates the story's levels (".vql") into the game's folder, through the game's own
// classes: the tile grid, the layer that holds it and the level writer, and the game objects made
// by their registered class names.
//
//   LevelMaker --data FOLDER --stage N --count K
//
// FOLDER is the game's folder with the data made so far (the tilesets and the scene libraries,
// which the objects' constructors read); the levels go to FOLDER/Data/Levels/LevelNN.vql, NN the
// story number (stage 1 holds levels 01 to 10).
//
// Each level is a cave carved from seeded noise: a winding tunnel from the left end to the right
// end keeps it crossable, noise widens it into chambers, pockets that the tunnel does not reach are
// filled, and a solid border closes the walls. The avatar starts at the tunnel's left end, the
// exit waits at the open corner farthest from it by swimming, and coins line the way between.
// The progress chain: stems along the first stretch of the swim, a friends' house half-way that
// needs them all (chain order 1), then the exit (order 2). Objects of classes the game does not
// have yet are left out. Same stage and level, same bytes.

#include "src/Common/ClassTable.h"
#include "src/Common/CommonClasses.h"
#include "src/Common/Layer.h"
#include "src/Common/LevelFileWriter.h"
#include "src/Common/TileGrid.h"
#include "src/Common/Tileset.h"
#include "src/Game/GameClasses.h"
#include "src/Game/Creature.h"
#include "src/Game/GameObject.h"
#include "src/Game/ProgressChainElement.h"
#include "src/Game/Objects/FriendsHouse.h"
#include "src/Game/Objects/ObjectClasses.h"

#include "QelEngine/Common/BundleSystem.h"
#include "QelEngine/Common/ClassRegistry.h"
#include "QelEngine/Common/MemoryStream.h"
#include "QelEngine/Common/Scene.h"
#include "QelEngine/Common/StringUtils.h"
#include "QelEngine/Platforms/Win32/Win32EntryPoint.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The objects are made by class name: naming the class tables keeps every class in the program
// (the linker leaves out what nothing refers to, and a class left out never registers).
[[maybe_unused]] const ClassTable g_classTables[] = {CommonClasses(), GameClasses(), ObjectClasses()};

// A small generator of our own, so the levels do not change with the engine's random streams.
class Random {
public:
    explicit Random(uint64_t seed) : m_state(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
    uint32_t Next()
    {
        // SplitMix64.
        uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return uint32_t((z ^ (z >> 31)) >> 32);
    }
    // 0 <= value < 1
    double Unit() { return Next() / 4294967296.0; }
    int Below(int n) { return int(Next() % uint32_t(n)); }

private:
    uint64_t m_state;
};

// Value noise on a lattice of the given spacing, smoothly interpolated.
class Noise {
public:
    Noise(int width, int height, int spacing, Random& random) : m_spacing(spacing)
    {
        m_columns = width / spacing + 2;
        m_rows = height / spacing + 2;
        m_values.resize(size_t(m_columns) * size_t(m_rows));
        for (double& value : m_values)
            value = random.Unit();
    }
    double At(int x, int y) const
    {
        const double fx = double(x) / m_spacing, fy = double(y) / m_spacing;
        const int x0 = int(fx), y0 = int(fy);
        const double tx = Smooth(fx - x0), ty = Smooth(fy - y0);
        const double a = Value(x0, y0) + (Value(x0 + 1, y0) - Value(x0, y0)) * tx;
        const double b = Value(x0, y0 + 1) + (Value(x0 + 1, y0 + 1) - Value(x0, y0 + 1)) * tx;
        return a + (b - a) * ty;
    }

private:
    static double Smooth(double t) { return t * t * (3 - 2 * t); }
    double Value(int x, int y) const { return m_values[size_t(y) * size_t(m_columns) + size_t(x)]; }

    int m_spacing;
    int m_columns = 0;
    int m_rows = 0;
    std::vector<double> m_values;
};

struct Point {
    int x, y;
};

// The solid or open corners of a level: the grid's corner entries 0..Width-2 by 0..Height-2.
class Cave {
public:
    Cave(int width, int height) : m_width(width), m_height(height), m_solid(size_t(width) * size_t(height), true) {}

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < m_width && y < m_height; }
    bool Solid(int x, int y) const { return !Inside(x, y) || m_solid[Index(x, y)]; }
    void Set(int x, int y, bool solid)
    {
        if (Inside(x, y))
            m_solid[Index(x, y)] = solid;
    }
    void Open(const Point& centre, int radius)
    {
        for (int y = centre.y - radius; y <= centre.y + radius; ++y)
            for (int x = centre.x - radius; x <= centre.x + radius; ++x)
                if ((x - centre.x) * (x - centre.x) + (y - centre.y) * (y - centre.y) <= radius * radius + 1)
                    Set(x, y, false);
    }
    // Swimming distances from the point over open corners (4-neighbours); -1 where it cannot go.
    std::vector<int> Distances(const Point& from) const
    {
        std::vector<int> distance(m_solid.size(), -1);
        std::deque<Point> queue{from};
        distance[Index(from.x, from.y)] = 0;
        while (!queue.empty()) {
            const Point p = queue.front();
            queue.pop_front();
            const Point next[] = {{p.x + 1, p.y}, {p.x - 1, p.y}, {p.x, p.y + 1}, {p.x, p.y - 1}};
            for (const Point& n : next) {
                if (Solid(n.x, n.y) || distance[Index(n.x, n.y)] >= 0)
                    continue;
                distance[Index(n.x, n.y)] = distance[Index(p.x, p.y)] + 1;
                queue.push_back(n);
            }
        }
        return distance;
    }
    size_t Index(int x, int y) const { return size_t(y) * size_t(m_width) + size_t(x); }

private:
    int m_width;
    int m_height;
    std::vector<bool> m_solid;
};

constexpr int Border = 2;   // solid corners round the edge
constexpr int Margin = 4;   // the tunnel keeps this far from the edge

struct Plan {
    Cave cave;
    Point start;
    Point exit;
    std::vector<Point> path; // the shortest swim from the start to the exit
};

Plan Carve(int width, int height, Random& random)
{
    Plan plan{Cave(width, height), {}, {}, {}};
    Cave& cave = plan.cave;

    // The tunnel: from the left end to the right end it follows a height that the noise picks,
    // climbing or sinking one corner at a time, now narrow, now wide.
    const Noise course(width, 1, 10, random);
    const int low = Margin, high = height - 1 - Margin;
    auto heightAt = [&](int x) { return low + int(course.At(x, 0) * (high - low) + 0.5); };
    Point p{Margin, heightAt(Margin)};
    plan.start = p;
    for (; p.x < width - Margin; ++p.x) {
        const int target = heightAt(p.x);
        do {
            cave.Open(p, 2 + (random.Unit() < 0.3 ? 1 : 0));
            p.y += target > p.y ? 1 : target < p.y ? -1 : 0;
        } while (p.y != target);
    }
    cave.Open(p, 2);

    // Chambers where the noise runs low, joined to the tunnel or filled below.
    const Noise coarse(width, height, 8, random);
    const Noise fine(width, height, 3, random);
    for (int y = Border; y < height - Border; ++y)
        for (int x = Border; x < width - Border; ++x)
            if (coarse.At(x, y) * 0.7 + fine.At(x, y) * 0.3 < 0.36)
                cave.Set(x, y, false);

    // The border is always wall.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (x < Border || y < Border || x >= width - Border || y >= height - Border)
                cave.Set(x, y, true);

    // Pockets the avatar cannot reach are filled; the exit goes where the swim is longest.
    const std::vector<int> distance = cave.Distances(plan.start);
    int farthest = 0;
    plan.exit = plan.start;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int d = distance[cave.Index(x, y)];
            if (d < 0)
                cave.Set(x, y, true);
            else if (d > farthest) {
                farthest = d;
                plan.exit = {x, y};
            }
        }
    // Back from the exit, always to a corner one step nearer the start.
    for (Point q = plan.exit;;) {
        plan.path.insert(plan.path.begin(), q);
        const int d = distance[cave.Index(q.x, q.y)];
        if (d == 0)
            break;
        const Point next[] = {{q.x + 1, q.y}, {q.x - 1, q.y}, {q.x, q.y + 1}, {q.x, q.y - 1}};
        for (const Point& n : next)
            if (cave.Inside(n.x, n.y) && distance[cave.Index(n.x, n.y)] == d - 1) {
                q = n;
                break;
            }
    }
    return plan;
}

// The grid's corners and the codes of every cell, in the tileset's pieces (variants at random).
TileGrid MakeGrid(const Cave& cave, const Tileset& tileset, int tilesetIndex, Random& random)
{
    // The corner entries cover Width - 1 by Height - 1 of the cells.
    TileGrid grid(cave.Width() + 1, cave.Height() + 1, uint8_t(tilesetIndex));
    grid.SetCellSize(1.0f);
    for (int i = 0; i < grid.GetHeight() - 1; ++i) {
        uint8_t* corners = grid.GetCornerRow(i);
        for (int j = 0; j < grid.GetWidth() - 1; ++j)
            corners[j] = cave.Solid(j, i) ? uint8_t(tilesetIndex) : 0;
    }
    for (int y = 0; y < grid.GetHeight(); ++y) {
        uint16_t* codes = grid.GetCodeRow(y);
        for (int x = 0; x < grid.GetWidth(); ++x) {
            // Bit 0 the left-top corner (x - 1, y - 1), bit 1 right-top, bit 2 left-bottom, bit 3
            // right-bottom (x, y); corners beyond the painted range repeat the nearest one.
            const int left = std::max(x - 1, 0), right = std::min(x, grid.GetWidth() - 2);
            const int top = std::max(y - 1, 0), bottom = std::min(y, grid.GetHeight() - 2);
            int shape = 0;
            if (cave.Solid(left, top))
                shape |= 1;
            if (cave.Solid(right, top))
                shape |= 2;
            if (cave.Solid(left, bottom))
                shape |= 4;
            if (cave.Solid(right, bottom))
                shape |= 8;
            std::fill(codes + x * TileGrid::LayerCount, codes + (x + 1) * TileGrid::LayerCount, uint16_t(0));
            if (shape == 0)
                continue;
            const int variants = std::max(int(tileset.pieceCounts[size_t(shape)]), 1);
            codes[x * TileGrid::LayerCount] = uint16_t((tilesetIndex << 8) | (random.Below(variants) << 4) | shape);
        }
    }
    return grid;
}

// A new game object of the registered class at the corner; null, said once, while the game has no
// such class.
std::unique_ptr<GameObject> MakeObject(const std::string& className, const Point& cell)
{
    const Qel::ClassInfo* info = Qel::ClassRegistry::Instance().FindClass(className);
    if (!info) {
        static std::set<std::string> said;
        if (said.insert(className).second)
            std::printf("LevelMaker: the game has no class %s yet; the levels go without it\n", className.c_str());
        return nullptr;
    }
    if (!info->IsKindOf(&GameObject::StaticClassInfo()) || info->IsAbstract())
        throw std::runtime_error(className + " is not a kind of game object that can be made");
    std::unique_ptr<GameObject> object(static_cast<GameObject*>(info->CreateInstance()));
    // Corner (j, i) is the point (j + 1, i + 1) in world units.
    object->SetPosition(Qel::Vector2(float(cell.x + 1), float(cell.y + 1)));
    return object;
}

std::string LevelText(int stage, int number)
{
    Random random(uint64_t(stage) * 1000 + uint64_t(number));
    const int width = 40 + 4 * number + random.Below(8);
    const int height = 22 + random.Below(8);
    const Plan plan = Carve(width, height, random);

    // The tilesets take turns from level to level.
    std::vector<const Tileset*> tilesets;
    std::vector<int> indices;
    for (int index = 1; index < 256; ++index)
        if (const Tileset* tileset = GetTilesetByIndex(index)) {
            tilesets.push_back(tileset);
            indices.push_back(index);
        }
    if (tilesets.empty())
        throw std::runtime_error("no tilesets in Data/Tilesets/Tilesets.txt");
    const size_t pick = size_t(number - 1) % tilesets.size();

    const TileGrid grid = MakeGrid(plan.cave, *tilesets[pick], indices[pick], random);
    Qel::MemoryStream gridBlock(0, Qel::MemoryStream::AutoResize);
    grid.Write(gridBlock);
    gridBlock.Seek(0, Qel::Stream::FromStart);

    Layer main;
    main.SetName("Main");
    main.SetMain(true);
    main.ReadTileGrid(gridBlock, "generated grid");

    Qel::Scene graphics;
    graphics.SetName("LayerGraphics");
    auto* mainGraphics = new Qel::Scene;
    mainGraphics->SetName("LevelGraphics");
    graphics.GetChildren().Add(mainGraphics);

    // The avatar at the start, the stems along the first stretch of the swim, their house
    // half-way, the exit at the end and coins along the way, each of a class the game has; the
    // others wait until the game has their classes.
    struct Placement {
        const char* className;
        Point cell;
    };
    const size_t length = plan.path.size();
    const int stems = 2 + (number - 1) / 3;
    std::vector<Placement> placements = {{"Avatar", plan.start}};
    for (int n = 0; n < stems; ++n)
        placements.push_back({"Stem", plan.path[length * size_t(4 + 3 * n) / 40]});
    placements.push_back({"FriendsHouse", plan.path[length * 11 / 20]});
    placements.push_back({"Exit", plan.exit});
    for (size_t step = 8; step + 4 < length; step += 6)
        placements.push_back({"Coin", plan.path[step]});
    std::vector<std::unique_ptr<GameObject>> objects;
    for (const Placement& placement : placements) {
        std::unique_ptr<GameObject> object = MakeObject(placement.className, placement.cell);
        if (!object)
            continue;
        // The house opens for all the stems, then the exit; stems wait where they are.
        if (auto* house = Qel::DynamicCast<FriendsHouse>(object.get()))
            house->SetCount(stems);
        if (auto* element = Qel::DynamicCast<ProgressChainElement>(object.get()))
            element->SetOrder(Qel::DynamicCast<FriendsHouse>(object.get()) ? 1 : 2);
        if (std::string(placement.className) == "Stem")
            if (auto* stem = Qel::DynamicCast<Creature>(object.get()))
                stem->SetSpeed(0.0f);
        objects.push_back(std::move(object));
    }

    const Layer* layers[] = {&main};
    std::vector<const Qel::Object*> list;
    for (const auto& object : objects)
        list.push_back(object.get());
    Qel::MemoryStream out(0, Qel::MemoryStream::AutoResize);
    WriteLevelFile(out, graphics, layers, list);
    return std::string(reinterpret_cast<const char*>(out.GetData()), size_t(out.GetSize()));
}

void WriteFile(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out.flush())
        throw std::runtime_error(path.string() + ": cannot be written");
}

struct Options {
    std::string data;
    int stage = 0;
    int count = 0;
};

Options ParseOptions(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (i + 1 >= argc)
            throw std::runtime_error("option " + option + " needs a value");
        const std::string value = argv[++i];
        if (option == "--data")
            options.data = value;
        else if (option == "--stage")
            options.stage = std::stoi(value);
        else if (option == "--count")
            options.count = std::stoi(value);
        else
            throw std::runtime_error("unknown option " + option);
    }
    if (options.data.empty() || options.stage < 1 || options.stage > 5 || options.count < 1 || options.count > 10)
        throw std::runtime_error("usage: LevelMaker --data FOLDER --stage 1..5 --count 1..10");
    return options;
}

int MakeLevels(int argc, char** argv)
{
    try {
        const Options options = ParseOptions(argc, argv);
        Qel::BundleSystem::Instance().MountPlainBundle(options.data);
        LoadTilesets(true);
        for (int number = 1; number <= options.count; ++number) {
            const int story = (options.stage - 1) * 10 + number;
            WriteFile(std::filesystem::path(options.data) / "Data" / "Levels" / Qel::Sprintf("Level%02d.vql", story),
                      LevelText(options.stage, number));
        }
        UnloadTilesets();
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "LevelMaker: %s\n", error.what());
        return 1;
    }
}

} // namespace

// The game library brings the game's own entry point (GameMain), so the maker starts the engine
// itself with its own function.
int main(int argc, char** argv)
{
    return Qel::Win32::RunProgram(argc, argv, &MakeLevels);
}
