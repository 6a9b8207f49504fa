// ContactSheet: draws every level of the game's folder as a small map, so anyone can look at the
// levels without playing them: the rock and the open water of the main layer's grid, the shortest
// swim from the avatar to the exit, and each object as a coloured mark.
//
//   ContactSheet --data FOLDER --out FOLDER
//
// FOLDER/Data/Levels/*.vql are read (objects by their registered classes, as the game reads them),
// and OUT/LevelNN-map.png written. The frames of each level's start as the game draws them come
// from the level look test (README, "Looking at the levels").
//
// Marks: the avatar white, stems green, friends' houses orange, the exit cyan, coins yellow,
// lights pale rings, any other object magenta; drawn in that order from the last, so that what
// stands on a house, the exit, a stem or the avatar (a trigger, a light) never hides it.

#include "src/Common/Layer.h"
#include "src/Common/TileGrid.h"
#include "src/Common/Tileset.h"
#include "src/Game/GameObject.h"

#include "QelEngine/Common/BundleSystem.h"
#include "QelEngine/Common/ClassInfo.h"
#include "QelEngine/Common/ITextFileArchive.h"
#include "QelEngine/Common/Scene.h"
#include "QelEngine/Platforms/Win32/Win32EntryPoint.h"

#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int Scale = 6; // pixels a corner

// The main layer's grid and the objects of a level file.
struct LevelContents {
    std::unique_ptr<Layer> main;
    std::vector<std::unique_ptr<Qel::Object>> objects;
};

LevelContents ReadLevel(const std::string& path)
{
    LevelContents contents;
    Qel::ITextFileArchive archive(path);
    Qel::Stream& stream = archive.GetStream();
    Qel::Scene graphics;
    graphics.Read(archive);
    archive.BeginCollection();
    while (!archive.IsCollectionEnd()) {
        archive.BeginItem();
        auto layer = std::make_unique<Layer>();
        archive.GetLexer().ReleaseStream();
        layer->Read(stream, path);
        archive.EndItem();
        if (layer->IsMain())
            contents.main = std::move(layer);
    }
    archive.EndCollection();
    archive.BeginCollection();
    while (!archive.IsCollectionEnd()) {
        archive.BeginItem();
        contents.objects.emplace_back(Qel::ReadObject(archive));
        archive.EndItem();
    }
    archive.EndCollection();
    if (!contents.main || !contents.main->GetGrid())
        throw std::runtime_error(path + ": no main layer with a tile grid");
    return contents;
}

class Picture {
public:
    Picture(int width, int height) : m_width(width), m_height(height), m_pixels(size_t(width) * size_t(height), 0xFF000000u) {}

    void Fill(int x0, int y0, int x1, int y1, uint32_t colour)
    {
        for (int y = std::max(y0, 0); y < std::min(y1, m_height); ++y)
            for (int x = std::max(x0, 0); x < std::min(x1, m_width); ++x)
                m_pixels[size_t(y) * size_t(m_width) + size_t(x)] = colour;
    }
    // A disc, or a ring of the given thickness.
    void Disc(double cx, double cy, double radius, uint32_t colour, double ring = 0.0)
    {
        for (int y = int(cy - radius) - 1; y <= int(cy + radius) + 1; ++y)
            for (int x = int(cx - radius) - 1; x <= int(cx + radius) + 1; ++x) {
                const double d2 = (x + 0.5 - cx) * (x + 0.5 - cx) + (y + 0.5 - cy) * (y + 0.5 - cy);
                if (d2 <= radius * radius && (ring <= 0.0 || d2 >= (radius - ring) * (radius - ring)))
                    Fill(x, y, x + 1, y + 1, colour);
            }
    }
    void Write(const std::string& path) const
    {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = png_uint_32(m_width);
        image.height = png_uint_32(m_height);
        image.format = PNG_FORMAT_BGRA; // 0xAARRGGBB in memory order on a little-endian machine
        if (!png_image_write_to_file(&image, path.c_str(), 0, m_pixels.data(), 0, nullptr))
            throw std::runtime_error(path + ": cannot be written");
    }

private:
    int m_width;
    int m_height;
    std::vector<uint32_t> m_pixels;
};

// The order marks are drawn in: the lower first, each class's over those before it.
int MarkLayer(const std::string& className)
{
    static const char* const kOnTop[] = {"Avatar", "Stem", "FriendsHouse", "Exit", "Coin", "Light"};
    for (size_t k = 0; k < std::size(kOnTop); ++k)
        if (className == kOnTop[k])
            return int(std::size(kOnTop) - k);
    return 0;
}

uint32_t MarkColour(const std::string& className)
{
    if (className == "Avatar")
        return 0xFFFFFFFFu;
    if (className == "Stem")
        return 0xFF50FF70u;
    if (className == "FriendsHouse")
        return 0xFFFFA030u;
    if (className == "Exit")
        return 0xFF40E0FFu;
    if (className == "Coin")
        return 0xFFFFE040u;
    if (className == "Light")
        return 0xFFFFF0B0u;
    return 0xFFFF40FFu;
}

void DrawMap(const LevelContents& level, const std::string& out)
{
    const TileGrid& grid = *level.main->GetGrid();
    const int width = grid.GetWidth() - 1, height = grid.GetHeight() - 1;
    Picture picture(width * Scale, height * Scale);
    for (int i = 0; i < height; ++i)
        for (int j = 0; j < width; ++j)
            picture.Fill(j * Scale, i * Scale, (j + 1) * Scale, (i + 1) * Scale,
                         grid.GetCornerOrEmpty(j, i) ? 0xFF46587Au : 0xFF0A1C30u);

    // Corner (j, i) is the world point (j + 1, i + 1) times the cell size, past the grid's offset.
    const float cell = grid.GetCellSize();
    auto corner = [&](const Qel::Vector2& p) {
        return Qel::IntVector2(std::clamp(int(p.x / cell + 0.5f) - grid.GetOffsetX() - 1, 0, width - 1),
                               std::clamp(int(p.y / cell + 0.5f) - grid.GetOffsetY() - 1, 0, height - 1));
    };
    const GameObject* avatar = nullptr;
    const GameObject* exit = nullptr;
    for (const auto& object : level.objects)
        if (auto* game = Qel::DynamicCast<GameObject>(object.get())) {
            if (game->GetClassInfo()->GetName() == "Avatar")
                avatar = game;
            else if (game->GetClassInfo()->GetName() == "Exit")
                exit = game;
        }

    // The shortest swim, traced back from the exit over the distances from the avatar.
    if (avatar && exit) {
        std::vector<int> distance(size_t(width) * size_t(height), -1);
        auto at = [&](const Qel::IntVector2& c) -> int& { return distance[size_t(c.y) * size_t(width) + size_t(c.x)]; };
        const Qel::IntVector2 from = corner(avatar->GetPosition());
        std::deque<Qel::IntVector2> queue{from};
        at(from) = 0;
        while (!queue.empty()) {
            const Qel::IntVector2 c = queue.front();
            queue.pop_front();
            for (const Qel::IntVector2 n : {Qel::IntVector2(c.x + 1, c.y), Qel::IntVector2(c.x - 1, c.y),
                                            Qel::IntVector2(c.x, c.y + 1), Qel::IntVector2(c.x, c.y - 1)})
                if (n.x >= 0 && n.y >= 0 && n.x < width && n.y < height && at(n) < 0 && grid.GetCornerOrEmpty(n.x, n.y) == 0) {
                    at(n) = at(c) + 1;
                    queue.push_back(n);
                }
        }
        Qel::IntVector2 c = corner(exit->GetPosition());
        while (at(c) > 0) {
            picture.Fill(c.x * Scale + Scale / 3, c.y * Scale + Scale / 3, c.x * Scale + 2 * Scale / 3,
                         c.y * Scale + 2 * Scale / 3, 0xFF2C6A9Au);
            for (const Qel::IntVector2 n : {Qel::IntVector2(c.x + 1, c.y), Qel::IntVector2(c.x - 1, c.y),
                                            Qel::IntVector2(c.x, c.y + 1), Qel::IntVector2(c.x, c.y - 1)})
                if (n.x >= 0 && n.y >= 0 && n.x < width && n.y < height && at(n) == at(c) - 1) {
                    c = n;
                    break;
                }
        }
    }

    std::vector<const GameObject*> marked;
    for (const auto& object : level.objects)
        if (auto* game = Qel::DynamicCast<GameObject>(object.get()))
            marked.push_back(game);
    std::stable_sort(marked.begin(), marked.end(), [](const GameObject* a, const GameObject* b) {
        return MarkLayer(a->GetClassInfo()->GetName()) < MarkLayer(b->GetClassInfo()->GetName());
    });
    for (const GameObject* game : marked) {
        const Qel::IntVector2 c = corner(game->GetPosition());
        const std::string name = game->GetClassInfo()->GetName();
        const double x = (c.x + 0.5) * Scale, y = (c.y + 0.5) * Scale;
        if (name == "Light")
            picture.Disc(x, y, Scale * 2.0, MarkColour(name), 1.5);
        else
            picture.Disc(x, y, name == "Coin" ? Scale * 0.6 : Scale * 1.3, MarkColour(name));
    }
    picture.Write(out);
}

struct Options {
    std::string data;
    std::string out;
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
        else if (option == "--out")
            options.out = value;
        else
            throw std::runtime_error("unknown option " + option);
    }
    if (options.data.empty() || options.out.empty())
        throw std::runtime_error("usage: ContactSheet --data FOLDER --out FOLDER");
    return options;
}

int DrawLevels(int argc, char** argv)
{
    try {
        namespace fs = std::filesystem;
        const Options options = ParseOptions(argc, argv);
        Qel::BundleSystem::Instance().MountPlainBundle(options.data);
        LoadTilesets(true);
        std::vector<fs::path> levels;
        for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(options.data) / "Data" / "Levels"))
            if (entry.path().extension() == ".vql")
                levels.push_back(entry.path());
        std::sort(levels.begin(), levels.end());
        if (levels.empty())
            throw std::runtime_error(options.data + ": no levels in Data/Levels");
        fs::create_directories(options.out);
        for (const fs::path& level : levels) {
            const std::string out = (fs::path(options.out) / (level.stem().string() + "-map.png")).string();
            DrawMap(ReadLevel("Data/Levels/" + level.filename().string()), out);
            std::printf("%s\n", out.c_str());
        }
        UnloadTilesets();
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "ContactSheet: %s\n", error.what());
        return 1;
    }
}

} // namespace

// The game library brings the game's own entry point, so the tool starts the engine itself.
int main(int argc, char** argv)
{
    return Qel::Win32::RunProgram(argc, argv, &DrawLevels);
}
