/*
 * Reads the tileset list into one static table and loads the piece scenes for each line.
 * LoadTilesets empties the table, parses and loads line by line, then fills a 256-entry index of
 * plain pointers into the records, which own the tilesets. Lookups by code use the index and
 * lookups by position use the records, so a tileset whose index a later line takes is still
 * counted and listed but no longer found by index. Each load and unload changes the generation, by
 * which holders of copies notice that their source is gone.
 */
#include "src/Common/Tileset.h"

#include "src/Common/LineScanner.h"

#include "QelEngine/Common/Actor.h"
#include "QelEngine/Common/FileStream.h"
#include "QelEngine/Common/FileSystem.h"
#include "QelEngine/Common/Image.h"
#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/StringUtils.h"
#include "QelEngine/Common/Utils.h"

#include <cmath>
#include <vector>

namespace {

constexpr const char* kListPath = "Data\\Tilesets\\Tilesets.txt";
constexpr size_t kMaxNameLength = 255;

// The position is the shape slot, so the order must stay. The slots add up like corner bits, 1
// left top, 2 right top, 4 left bottom, 8 right bottom: Top is 1 + 2 = 3, InRB lacks only the 8
// and is 7, Base has all four and is 15.
constexpr const char* kPieceNames[16] = {
    "",      "OutLT",  "OutRT",         "Top",  "OutLB", "Left", "SlashForward", "InRB",
    "OutRB", "SlashBackward", "Right",  "InLB", "Bottom", "InRT", "InLT",        "Base",
};

struct TilesetTable {
    // Each record is allocated on its own, so the pointers in byIndex do not depend on where the
    // vector keeps its elements.
    std::vector<std::unique_ptr<Tileset>> records;
    const Tileset* byIndex[256] = {};
    uint32_t generation = 0;
};

TilesetTable& Table()
{
    static TilesetTable table;
    return table;
}

// The children of a piece scene named like each shape slot; every child goes to (0, 0), so that
// a scaled piece covers exactly its cell. Only images may be pieces.
std::array<int, 16> PreparePieces(Qel::Actor& scene, const std::string& path)
{
    std::array<int, 16> counts{};
    for (const auto& entry : scene.GetChildren()) {
        auto* image = Qel::DynamicCast<Qel::Image>(entry.item);
        // A child without an item ends here too, which is why the message tests the item before
        // reading its name.
        if (!image)
            QEL_PANIC(Qel::Sprintf("Tileset scene %s holds \"%s\", which is not an image", path.c_str(),
                                   entry.item ? Qel::ShownInMessage(entry.item->GetName()).c_str() : ""));
        image->SetPosition({0.0f, 0.0f});
        // Starts at 1, so the count of slot 0 stays 0. An image whose name fits no slot is
        // accepted but counted nowhere.
        for (int slot = 1; slot < 16; ++slot)
            counts[size_t(slot)] += image->GetName() == kPieceNames[slot];
    }
    return counts;
}

void LoadScenes(Tileset& tileset, bool loadMapTiles)
{
    const std::string path = Qel::Sprintf("Data\\tilesets\\%s.scene", tileset.name.c_str());
    tileset.scene.reset(Qel::LoadActor(path));
    const std::array<int, 16> counts = PreparePieces(*tileset.scene, path);
    for (int slot = 1; slot < 16; ++slot) {
        const int count = counts[size_t(slot)];
        if (count > Tileset::MaxVariants)
            Qel::Warning(Qel::Sprintf("tileset %s has %d pieces \"%s\"; codes reach the first %d of them\n",
                                      tileset.name.c_str(), count, kPieceNames[slot], Tileset::MaxVariants));
        // Capped before the cast: 300 pieces give 16, where a bare cast to eight bits would give
        // 300 - 256 = 44.
        tileset.pieceCounts[size_t(slot)] = static_cast<uint8_t>(std::min(count, Tileset::MaxVariants));
    }
    if (!tileset.HasValidTileSize())
        Qel::Warning(Qel::Sprintf("tileset %s has the tile size %f; its pieces are not drawn\n",
                                  tileset.name.c_str(), double(tileset.tileSize)));

    if (!loadMapTiles)
        return;
    const std::string mapPath = Qel::Sprintf("Data\\tilesets\\_MapTiles\\%s.scene", tileset.name.c_str());
    tileset.mapScene.reset(Qel::LoadActor(mapPath));
    // Compares the full counts, before the cap at 16, so 17 pieces of a name against 18 already
    // drop the map scene.
    if (PreparePieces(*tileset.mapScene, mapPath) != counts)
        tileset.mapScene.reset();
    if (!tileset.mapScene)
        Qel::Trace(Qel::Sprintf("Map tiles outdated for tileset %s. Please run Mosaicor.exe.\n", tileset.name.c_str()));
}

// One line of the list: "%d %s %f %f \"%[^\"]\"".
std::unique_ptr<Tileset> ParseLine(const std::string& line)
{
    auto tileset = std::make_unique<Tileset>();
    LineScanner scan(line);
    int index = 0;
    if (!(scan.Int(index) && scan.Word(tileset->name, kMaxNameLength) && scan.Float(tileset->tileSize) &&
          scan.Float(tileset->collisionMargin)))
        QEL_PANIC(Qel::Sprintf("Read error at line \"%s\"\n File: %s", Qel::ShownInMessage(line).c_str(), kListPath));
    // Tested before the cast below, which would turn 256 into 0 and hide the mistake.
    if (index < 0 || index > 255)
        QEL_PANIC(Qel::Sprintf("Tileset index value is out of range (0-255) at line \"%s\"\n File: %s", Qel::ShownInMessage(line).c_str(),
                               kListPath));
    tileset->index = static_cast<uint8_t>(index);
    std::string title;
    if (scan.Literal("\"") && scan.Until('"', title, kMaxNameLength))
        tileset->title = title;
    return tileset;
}

} // namespace

bool Tileset::HasValidTileSize() const
{
    // Infinity would pass the comparison alone, and a tile size of infinity would scale the pieces
    // to nothing.
    return std::isfinite(tileSize) && tileSize > 0.0f;
}

float Tileset::GetCollisionMarginInCells() const
{
    // A margin of 8 with a tile size of 64 gives 0.125 cells.
    return HasValidTileSize() ? collisionMargin / tileSize : 0.0f;
}

const char* GetTilePieceName(int shape)
{
    return kPieceNames[shape & 15];
}

void LoadTilesets(bool loadMapTiles)
{
    UnloadTilesets();
    TilesetTable& table = Table();
    {
        Qel::FileStream file(kListPath, Qel::ModeRead | Qel::ModeShareRead);
        // The list ends at its first empty line.
        while (std::optional<std::string> line = Qel::ReadLine(file)) {
            if (line->empty())
                break;
            std::unique_ptr<Tileset> tileset = ParseLine(*line);
            LoadScenes(*tileset, loadMapTiles);
            table.records.push_back(std::move(tileset));
        }
    }
    // In file order, so that a later line of the same index wins.
    for (const std::unique_ptr<Tileset>& tileset : table.records)
        table.byIndex[tileset->index] = tileset.get();
    // A load raises this twice, here and in UnloadTilesets, so compare generations for equality
    // and do not count loads by them.
    ++table.generation;
}

void UnloadTilesets()
{
    TilesetTable& table = Table();
    // The index table is cleared with the records: nothing may reach a deleted record.
    std::fill(std::begin(table.byIndex), std::end(table.byIndex), nullptr);
    table.records.clear();
    ++table.generation;
}

const Tileset* GetTilesetByIndex(int index)
{
    return Table().byIndex[index & 255];
}

int GetTilesetCount()
{
    return static_cast<int>(Table().records.size());
}

const Tileset& GetTileset(int position)
{
    TilesetTable& table = Table();
    QEL_ASSERT(position >= 0 && size_t(position) < table.records.size());
    return *table.records[size_t(position)];
}

uint32_t GetTilesetGeneration()
{
    return Table().generation;
}
