#pragma once
// The tilesets: the materials painted onto tile grids. Each is a scene of ready-made piece images,
// one image child per piece, named after the shape of the cell it fills ("Top", "InLB", "Base"...);
// several children of one name are that shape's variants. "Data\Tilesets\Tilesets.txt" lists them,
// one line each: index, name, tile size, collision margin and an optional quoted title.
//
// The table is filled once at start-up and emptied at shut-down. Tile renderers build their piece
// copies from it and drop them when it is reloaded or unloaded (see GetTilesetGeneration).

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace Qel {
class Actor;
}

struct Tileset {
    // Codes address 16 variants of a shape (4 bits); further pieces of a shape are never drawn.
    static constexpr int MaxVariants = 16;

    uint8_t index = 0;
    std::string name;
    // The size of a piece image in the scene's units; a piece is scaled by cell size / TileSize.
    float tileSize = 0.0f;
    // In TileSize units; widens the solid corners of this tileset for collision.
    float collisionMargin = 0.0f;
    // The caption of the editor's palette; empty when the line gives none.
    std::string title;
    std::unique_ptr<Qel::Actor> scene;
    // The same pieces for the in-game map, 25 units a cell; none when not loaded or outdated.
    std::unique_ptr<Qel::Actor> mapScene;
    // Per shape slot, the pieces of Scene of that slot's name (slot 0 always 0), at most
    // MaxVariants.
    std::array<uint8_t, 16> pieceCounts{};

    // Whether the pieces can be scaled to a cell: TileSize is positive and finite.
    bool HasValidTileSize() const;
    // CollisionMargin / TileSize, the widening of a solid corner in cells; 0 without a valid
    // TileSize.
    float GetCollisionMarginInCells() const;
};

// The piece name of a shape slot 0..15 ("" for 0).
const char* GetTilePieceName(int shape);

// (Re)loads the tileset list and the scenes it names; with loadMapTiles also the map pieces of
// "Data\tilesets\_MapTiles". Bad lines and missing scenes are fatal.
void LoadTilesets(bool loadMapTiles);
// Deletes every tileset and its scenes; GetTilesetByIndex answers none until the next load.
void UnloadTilesets();
// The tileset of a code's or a corner's index (masked to 0..255), or null.
const Tileset* GetTilesetByIndex(int index);
// The tilesets in the order of the list.
int GetTilesetCount();
const Tileset& GetTileset(int position);
// Changes with every load and unload, so that copies made from the old scenes can be dropped.
uint32_t GetTilesetGeneration();
