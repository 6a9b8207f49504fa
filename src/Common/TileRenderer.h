#pragma once
// Draws a tile grid: for every visible cell, the pieces its four codes name, each placed at the
// cell's corner and scaled to the cell. All cells that show one piece share one copy of it, made
// on first use from the tileset's scene, and a shared piece advances its animation once a frame.
//
// The in-game map draws the same grid with the map pieces (25 units a cell) and a mask of the
// cells the player has seen.

#include "QelEngine/Common/Aabb2.h"
#include "QelEngine/Common/Graphic.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class TileGrid;

class TileRenderer : public Qel::Graphic {
public:
    // The piece copies of one tileset.
    struct TileCache {
        struct Piece {
            std::unique_ptr<Qel::Graphic> graphic;
            // The frame stamp of the piece's last update; 0 when made.
            int32_t stamp = 0;
        };
        // Slot by slot, each slot's pieces in the scene's order.
        std::vector<Piece> pieces;
        // Per shape slot, the position of its first piece in pieces, -1 for none, and its count.
        std::array<int32_t, 16> first{};
        std::array<uint8_t, 16> counts{};
    };

    TileRenderer();
    ~TileRenderer() override;

    // Not owned; the owner re-points it whenever its grid changes.
    TileGrid* GetGrid() const { return m_grid; }
    void SetGrid(TileGrid* grid) { m_grid = grid; }
    float GetCellSize() const { return m_cellSize; }
    // A new cell size drops the caches: their pieces are scaled to the old one.
    void SetCellSize(float cellSize);
    bool GetMapMode() const { return m_mapMode; }
    void SetMapMode(bool mapMode) { m_mapMode = mapMode; }
    // One byte per grid cell, row by row (not owned): 0 hides the cell, 1 dims it, others show it.
    void SetVisibilityMask(const uint8_t* mask) { m_visibilityMask = mask; }

    // The cells to visit, in absolute cells (the grid offset not yet removed).
    const Qel::IntAabb2& GetVisibleCells() const { return m_visibleCells; }
    void SetVisibleCells(const Qel::IntAabb2& cells) { m_visibleCells = cells; }
    // The cells that a world box, grown by a quarter unit, touches.
    void SetViewRect(const Qel::Aabb2& box);

    // The cache of a tileset index, made on first request; null when the tileset does not exist
    // or its pieces cannot be drawn.
    TileCache* GetTileCache(int tilesetIndex);
    // The piece a code shows, or null.
    Qel::Graphic* GetTileGraphic(uint16_t code);
    // Draws the cells that also lie in the world box.
    void RenderClipped(const Qel::RenderState& state, const Qel::Aabb2& box);
    // Deletes every cache.
    void ClearTileCache();

    int32_t GetFrameStamp() const { return m_frameStamp; }
    const std::vector<Qel::Graphic*>& GetActiveTiles() const { return m_activeTiles; }
    // Cells visited by Update and Render since the last reset (only visible cells are).
    int64_t GetVisitedCellCount() const { return m_visitedCells; }
    void ResetVisitedCellCount() { m_visitedCells = 0; }

    void Update(int32_t timeMs) override;
    void AcquireResources() override;
    void ReleaseResources() override;
    void Render(const Qel::RenderState& state) override;

private:
    // VisibleCells in grid coordinates, cut to the grid; empty without a grid.
    Qel::IntAabb2 GetVisitedCells() const;
    Qel::IntAabb2 CellsOfBox(const Qel::Aabb2& box) const;
    // False once the tilesets were reloaded or unloaded after the caches were made.
    bool CachesAreCurrent() const;
    TileCache* BuildTileCache(int tilesetIndex);
    TileCache::Piece* FindPiece(uint16_t code);

    enum class CacheState : uint8_t { NotMade, Made, Unavailable };

    TileGrid* m_grid = nullptr;
    Qel::IntAabb2 m_visibleCells{1, 1, 0, 0};
    float m_cellSize = 1.0f;
    bool m_mapMode = false;
    const uint8_t* m_visibilityMask = nullptr;
    int32_t m_frameStamp = 0;
    std::array<std::unique_ptr<TileCache>, 256> m_caches;
    std::array<CacheState, 256> m_cacheStates{};
    uint32_t m_tilesetGeneration = 0;
    std::vector<Qel::Graphic*> m_activeTiles;
    int64_t m_visitedCells = 0;
};
