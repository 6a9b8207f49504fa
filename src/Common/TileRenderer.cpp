/*
 * Draws the part of a TileGrid that lies in the view, using clones of tileset pieces scaled to the
 * cell size. SetViewRect fixes the range of visible cells, Update walks that range to build and
 * advance the pieces its codes name, and Render walks it again to place them. Pieces are cached
 * per tileset on first use and shared by every cell with the same code. Update has to run before
 * Render, because Render draws nothing while the list of active pieces is empty. A change of the
 * tileset generation or of the cell size drops all caches, and that list with them.
 */
#include "src/Common/TileRenderer.h"

#include "src/Common/TileGrid.h"
#include "src/Common/Tileset.h"

#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/StringUtils.h"

#include <algorithm>

namespace {

constexpr float kMapCellSize = 25.0f;
// Cells the map shows only dimmed: alpha x 90 / 255.
constexpr Qel::Color kDimmed{0x5AFFFFFFu};

} // namespace

TileRenderer::TileRenderer() : m_tilesetGeneration(GetTilesetGeneration())
{
}

TileRenderer::~TileRenderer()
{
    ClearTileCache();
}

// Pieces are scaled when their cache is built, so a new size makes the cached ones useless. The
// visible cells were computed with the old size and stay as they are until SetViewRect is called
// again.
void TileRenderer::SetCellSize(float cellSize)
{
    if (cellSize == m_cellSize)
        return;
    ClearTileCache();
    m_cellSize = cellSize;
}

void TileRenderer::SetViewRect(const Qel::Aabb2& box)
{
    m_visibleCells = CellsOfBox(box);
}

Qel::IntAabb2 TileRenderer::CellsOfBox(const Qel::Aabb2& box) const
{
    // Minimum above maximum marks an empty range, which loops with inclusive bounds skip.
    if (box.IsEmpty())
        return {1, 1, 0, 0};
    Qel::Aabb2 grown = box;
    grown.Inflate({0.25f, 0.25f});
    // Both ends are inclusive and the maximum is rounded up, so a spare cell is usually taken in:
    // with cell size 25, a grown maximum of 50.25 gives 2.01 and so cell 3.
    return {FloorToCell(grown.min.x / m_cellSize), FloorToCell(grown.min.y / m_cellSize),
            CeilToCell(grown.max.x / m_cellSize), CeilToCell(grown.max.y / m_cellSize)};
}

// Turns the visible cells from world cell coordinates into grid indices by taking off the offset,
// in 64 bits so that the subtraction cannot overflow.
Qel::IntAabb2 TileRenderer::GetVisitedCells() const
{
    if (!m_grid)
        return {1, 1, 0, 0};
    const int64_t width = m_grid->GetWidth();
    const int64_t height = m_grid->GetHeight();
    const int64_t minX = int64_t(m_visibleCells.min.x) - m_grid->GetOffsetX();
    const int64_t minY = int64_t(m_visibleCells.min.y) - m_grid->GetOffsetY();
    const int64_t maxX = int64_t(m_visibleCells.max.x) - m_grid->GetOffsetX();
    const int64_t maxY = int64_t(m_visibleCells.max.y) - m_grid->GetOffsetY();
    // The uneven limits keep a view beside the grid empty instead of pulling it onto the border
    // cells. With width 10, columns 12 to 15 become 10 to 9, and columns -5 to -2 become 0 to -1.
    return {int32_t(std::clamp<int64_t>(minX, 0, width)), int32_t(std::clamp<int64_t>(minY, 0, height)),
            int32_t(std::clamp<int64_t>(maxX, -1, width - 1)), int32_t(std::clamp<int64_t>(maxY, -1, height - 1))};
}

bool TileRenderer::CachesAreCurrent() const
{
    return m_tilesetGeneration == GetTilesetGeneration();
}

void TileRenderer::ClearTileCache()
{
    // The active list holds plain pointers into the caches, so it has to be emptied whenever they
    // are freed.
    m_activeTiles.clear();
    for (std::unique_ptr<TileCache>& cache : m_caches)
        cache.reset();
    m_cacheStates.fill(CacheState::NotMade);
    m_tilesetGeneration = GetTilesetGeneration();
}

TileRenderer::TileCache* TileRenderer::GetTileCache(int tilesetIndex)
{
    // Keeps the index inside the per-tileset arrays.
    tilesetIndex &= 255;
    if (!CachesAreCurrent())
        ClearTileCache();
    switch (m_cacheStates[size_t(tilesetIndex)]) {
    case CacheState::Made: return m_caches[size_t(tilesetIndex)].get();
    case CacheState::Unavailable: return nullptr;
    case CacheState::NotMade: break;
    }
    TileCache* cache = BuildTileCache(tilesetIndex);
    // A failure is remembered too, so a missing tileset is looked up and warned about once, not
    // for every cell, until the caches are cleared.
    m_cacheStates[size_t(tilesetIndex)] = cache ? CacheState::Made : CacheState::Unavailable;
    return cache;
}

TileRenderer::TileCache* TileRenderer::BuildTileCache(int tilesetIndex)
{
    const Tileset* tileset = GetTilesetByIndex(tilesetIndex);
    if (!tileset) {
        Qel::Warning(Qel::Sprintf("there is no tileset %d; its tiles are not drawn\n", tilesetIndex));
        return nullptr;
    }
    // Map pieces are made for 25 units a cell; a tileset without them shows nothing on the map.
    // A tileset whose tile size cannot scale its pieces was reported when it was loaded.
    const Qel::Actor* scene = m_mapMode ? tileset->mapScene.get() : tileset->scene.get();
    if (!scene || (!m_mapMode && !tileset->HasValidTileSize()))
        return nullptr;
    const float factor = m_cellSize / (m_mapMode ? kMapCellSize : tileset->tileSize);

    auto cache = std::make_unique<TileCache>();
    cache->first.fill(-1);
    int expected = 0;
    // Going shape by shape stores the variants of a shape side by side, which FindPiece relies on.
    // If shape 1 has 2 pieces and shape 2 has 3, first is 0 and 2, and variant 1 of shape 2 is
    // piece 3.
    for (int slot = 1; slot < 16; ++slot) {
        const uint8_t wanted = tileset->pieceCounts[size_t(slot)];
        expected += wanted;
        uint8_t made = 0;
        for (const auto& entry : scene->GetChildren()) {
            if (made == wanted)
                break;
            if (entry.item->GetName() != GetTilePieceName(slot))
                continue;
            std::unique_ptr<Qel::Actor> copy(entry.item->Clone());
            auto* piece = Qel::DynamicCast<Qel::Graphic>(copy.get());
            QEL_ASSERT(piece);
            // Ownership passes to the piece pointer here and on to the cache entry below.
            copy.release();
            piece->SetScale(piece->GetScale() * factor);
            // Animated pieces run from their start.
            piece->PlayFromFrame(0);
            if (made == 0)
                cache->first[size_t(slot)] = static_cast<int32_t>(cache->pieces.size());
            cache->pieces.push_back({std::unique_ptr<Qel::Graphic>(piece), 0});
            ++made;
        }
        cache->counts[size_t(slot)] = made;
    }
    // The scene must hold at least as many pieces of each name as the tileset counted.
    QEL_ASSERT(int(cache->pieces.size()) == expected);
    m_caches[size_t(tilesetIndex)] = std::move(cache);
    return m_caches[size_t(tilesetIndex)].get();
}

// The result points into the cache and is valid only until the caches are cleared.
TileRenderer::TileCache::Piece* TileRenderer::FindPiece(uint16_t code)
{
    if (!TileGrid::IsDrawn(code))
        return nullptr;
    TileCache* cache = GetTileCache(TileGrid::GetTilesetIndex(code));
    if (!cache)
        return nullptr;
    const int slot = TileGrid::GetShape(code);
    const int variant = TileGrid::GetVariant(code);
    // A variant the tileset does not have shows nothing (it would be another shape's piece).
    if (cache->first[size_t(slot)] < 0 || variant >= cache->counts[size_t(slot)])
        return nullptr;
    return &cache->pieces[size_t(cache->first[size_t(slot)] + variant)];
}

Qel::Graphic* TileRenderer::GetTileGraphic(uint16_t code)
{
    TileCache::Piece* piece = FindPiece(code);
    return piece ? piece->graphic.get() : nullptr;
}

void TileRenderer::Update(int32_t timeMs)
{
    m_activeTiles.clear();
    if (m_grid) {
        // Done before the walk, so that stale caches are not dropped after pieces have already
        // joined the active list.
        if (!CachesAreCurrent())
            ClearTileCache();
        // Stamp 0 marks a piece that was never updated.
        m_frameStamp = m_frameStamp == INT32_MAX ? 1 : m_frameStamp + 1;
        const Qel::IntAabb2 cells = GetVisitedCells();
        for (int y = cells.min.y; y <= cells.max.y; ++y) {
            const uint16_t* codes = m_grid->GetCodeRow(y) + size_t(cells.min.x) * TileGrid::LayerCount;
            for (int x = cells.min.x; x <= cells.max.x; ++x, codes += TileGrid::LayerCount) {
                ++m_visitedCells;
                for (int layer = 0; layer < TileGrid::LayerCount; ++layer) {
                    // A piece that many cells show advances once.
                    TileCache::Piece* piece = FindPiece(codes[layer]);
                    if (!piece || piece->stamp == m_frameStamp)
                        continue;
                    // The stamp also keeps the active list free of duplicates, so resources are
                    // acquired and released once per piece.
                    piece->stamp = m_frameStamp;
                    piece->graphic->Update(timeMs);
                    m_activeTiles.push_back(piece->graphic.get());
                }
            }
        }
    }
    Qel::Graphic::Update(timeMs);
}

// Works on the list the last Update left, as ReleaseResources does; an Update between the two
// would change which pieces are released.
void TileRenderer::AcquireResources()
{
    for (Qel::Graphic* piece : m_activeTiles)
        if (piece->IsVisible())
            piece->AcquireResources();
}

void TileRenderer::ReleaseResources()
{
    for (Qel::Graphic* piece : m_activeTiles)
        if (piece->IsVisible())
            piece->ReleaseResources();
}

void TileRenderer::Render(const Qel::RenderState& state)
{
    // A grid taken away since the last update (the editor removes one) leaves nothing to draw.
    if (m_activeTiles.empty() || !m_grid)
        return;
    // After the tilesets were reloaded or unloaded the pieces of the last update are gone.
    if (!CachesAreCurrent()) {
        // This frame stays empty; the next Update builds the pieces again.
        ClearTileCache();
        return;
    }
    const Qel::IntAabb2 cells = GetVisitedCells();
    const int width = m_grid->GetWidth();
    Qel::RenderState cellState = state;
    for (int y = cells.min.y; y <= cells.max.y; ++y) {
        const uint16_t* codes = m_grid->GetCodeRow(y) + size_t(cells.min.x) * TileGrid::LayerCount;
        const float top = float(int64_t(y) + m_grid->GetOffsetY()) * m_cellSize;
        for (int x = cells.min.x; x <= cells.max.x; ++x, codes += TileGrid::LayerCount) {
            ++m_visitedCells;
            // Set afresh for each cell, or the dimming of one cell would carry over to the next.
            cellState.color = state.color;
            if (m_visibilityMask) {
                // The mask has one byte per grid cell, row by row: 0 hides the cell, 1 dims it,
                // any other value shows it in full colour.
                const uint8_t seen = m_visibilityMask[size_t(y) * size_t(width) + size_t(x)];
                if (seen == 0)
                    continue;
                if (seen == 1)
                    cellState.color = Qel::Color::Modulate(state.color, kDimmed);
            }
            const float left = float(int64_t(x) + m_grid->GetOffsetX()) * m_cellSize;
            // The move to the cell's left-top corner comes before the caller's transform. Column 3
            // with offset -1 and cell size 25 lies at 50.
            cellState.matrix = Qel::Matrix32(1.0f, 0.0f, 0.0f, 1.0f, left, top) * state.matrix;
            for (int layer = 0; layer < TileGrid::LayerCount; ++layer) {
                Qel::Graphic* piece = GetTileGraphic(codes[layer]);
                if (piece && piece->IsVisible())
                    piece->Render(piece->ComputeRenderState(cellState));
            }
        }
    }
}

void TileRenderer::RenderClipped(const Qel::RenderState& state, const Qel::Aabb2& box)
{
    // Limited to the visible cells because Update advanced only the pieces found there.
    const Qel::IntAabb2 clipped = CellsOfBox(box).Intersection(m_visibleCells);
    if (clipped.IsEmpty())
        return;
    const Qel::IntAabb2 saved = m_visibleCells;
    // Render takes its range from this member, so it is swapped for the call and put back
    // afterwards.
    m_visibleCells = clipped;
    Render(state);
    m_visibleCells = saved;
}
