/*
 * Finds the vertex under a point and paints a square of tile entries round it as one undoable
 * action. Dab first asks IsVertexInside whether the brush fits; if not, it grows the layer to
 * GrownRect and updates the scene bounds before it paints. Erasing never grows the grid.
 */
#include "Editor/Common/TileBrush.h"

#include "Editor/Common/DrawTilesAction.h"
#include "Editor/Common/LevelDocument.h"
#include "Editor/Common/UndoStack.h"
#include "src/Common/Layer.h"
#include "src/Common/TileGrid.h"

#include <algorithm>
#include <cmath>

namespace {

// Down to a multiple of the block, towards minus infinity for negative cells.
int64_t FloorToBlock(int64_t cell)
{
    // Plain division rounds towards zero, so negative cells are rounded by hand: 17 gives 16, -1
    // and -16 give -16, -17 gives -32.
    const int64_t block = TileBrush::GrowthBlock;
    return (cell >= 0 ? cell / block : -((-cell + block - 1) / block)) * block;
}

} // namespace

std::optional<Qel::IntVector2> TileBrush::VertexAt(const Qel::Vector2& layerPoint, float tileSize)
{
    // Written as a negated comparison so that NaN is turned away too.
    if (!(tileSize > 0.0f) || !std::isfinite(tileSize))
        return std::nullopt;
    // The half shifts the squares to lie round the vertices: with tile size 32, x = 16 comes to 0
    // and x = 48 to 1.
    return Qel::IntVector2(FloorToCell(float(double(layerPoint.x) / tileSize - 0.5)),
                           FloorToCell(float(double(layerPoint.y) / tileSize - 0.5)));
}

bool TileBrush::IsVertexInside(const Qel::IntAabb2& rect, const Qel::IntVector2& vertex, int brushSize)
{
    // Widened to 64 bits so that adding the brush cannot overflow. For a rectangle from 0 to 15
    // and brush 1, x may run from 2 to 12.
    const int64_t x = vertex.x, y = vertex.y, b = brushSize;
    return rect.min.x < x - b && x + b < int64_t(rect.max.x) - 1 && rect.min.y < y - b && y + b < int64_t(rect.max.y) - 1;
}

Qel::IntAabb2 TileBrush::GrownRect(const Layer& layer, const Qel::IntVector2& vertex, int brushSize)
{
    // With brush 0, vertex 5 reaches cells 3 to 7 and gets 0 to 15; vertex 15 reaches 17 and gets
    // 0 to 31.
    const int64_t reach = int64_t(brushSize) + 2;
    int64_t minX = FloorToBlock(vertex.x - reach), minY = FloorToBlock(vertex.y - reach);
    int64_t maxX = FloorToBlock(vertex.x + reach) + GrowthBlock - 1;
    int64_t maxY = FloorToBlock(vertex.y + reach) + GrowthBlock - 1;
    if (layer.GetGrid()) {
        const Qel::IntAabb2& rect = layer.GetGridExtent();
        minX = std::min<int64_t>(minX, rect.min.x);
        minY = std::min<int64_t>(minY, rect.min.y);
        maxX = std::max<int64_t>(maxX, rect.max.x);
        maxY = std::max<int64_t>(maxY, rect.max.y);
    }
    // Past the furthest a grid may reach, the layer refuses the rectangle.
    const auto hold = [](int64_t cell) {
        // Clamps to one past the limit, not to it, so an excessive rectangle fits 32 bits yet
        // still counts as too far.
        return int32_t(std::clamp<int64_t>(cell, -int64_t(TileGrid::MaxOffset) - 1, int64_t(TileGrid::MaxOffset) + 1));
    };
    return {hold(minX), hold(minY), hold(maxX), hold(maxY)};
}

bool TileBrush::Dab(LevelDocument& document, ActionListener& listener, UndoStack& stack, Layer& layer,
                    const Qel::IntVector2& vertex, int brushSize, uint8_t tileset, std::string* refusal)
{
    // Taken before any growth, for the action and for the comparison at the end.
    const Qel::IntAabb2 before = layer.GetGridExtent();
    int reach = brushSize;
    if (!layer.GetGrid() || !IsVertexInside(before, vertex, brushSize)) {
        if (tileset == 0)
            return false;
        const Qel::IntAabb2 grown = GrownRect(layer, vertex, brushSize);
        // Clamping can leave a distant vertex outside; the dab then ends before the layer is
        // touched.
        if (!IsVertexInside(grown, vertex, brushSize))
            return false;
        const std::string reason = layer.SetTileLayerRect(grown);
        if (!reason.empty()) {
            if (refusal)
                *refusal = reason;
            return false;
        }
        document.UpdateSceneBounds();
        reach = 0;
    }
    // Fetched only after growth, since the layer may have had no grid before.
    TileGrid& grid = *layer.GetGrid();
    // From layer cells to the grid's own: vertex 5, reach 1 and offset -16 give 20 to 22.
    const Qel::IntVector2 min(vertex.x - reach - grid.GetOffsetX(), vertex.y - reach - grid.GetOffsetY());
    const Qel::IntVector2 max(vertex.x + reach - grid.GetOffsetX(), vertex.y + reach - grid.GetOffsetY());
    // Must be made before the fill and told RecordAfter after it; Push expects an edit already
    // applied.
    auto action = std::make_unique<DrawTilesAction>(document, listener, layer, before, min, max);
    grid.FillRect(min.x, min.y, max.x, max.y, tileset, true);
    action->RecordAfter();
    stack.Push(std::move(action));
    // A grown rectangle is one of the layer's values, which a pane showing it shows anew.
    if (layer.GetGridExtent() != before)
        listener.OnValuesChanged();
    return true;
}
