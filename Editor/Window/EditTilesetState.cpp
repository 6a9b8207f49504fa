/*
 * Paints tiles with a brush placed on a vertex of the active layer's grid. Presses and moves turn
 * the mouse pixel into that vertex, which is kept for the outline and handed to TileBrush::Dab
 * together with the layer, the brush size and the undo stack. The last vertex painted is kept as
 * well, so a held button paints again only when the vertex changes. The hooks are optional, and
 * each is tested before it is called.
 */
#include "Editor/Window/EditTilesetState.h"

#include "Editor/Common/TileBrush.h"
#include "Editor/Window/EditorWindow.h"
#include "src/Common/Layer.h"

#include "QelEngine/Common/Color.h"
#include "QelEngine/Common/StringUtils.h"

#include <wx/event.h>

#include <algorithm>

EditTilesetState::EditTilesetState(EditorWindow& window, uint8_t tileset, Hooks hooks)
    : EditorState(window), tileset(tileset), hooks(std::move(hooks))
{
    window.SetFocus();
}

std::optional<Qel::IntVector2> EditTilesetState::VertexAt(const Qel::Vector2& pixel) const
{
    const Layer* layer = GetWindow().GetActiveLayer();
    if (!layer)
        return std::nullopt;
    return TileBrush::VertexAt(GetWindow().ScreenToLayer(pixel, *layer), layer->GetTileSize());
}

void EditTilesetState::OnMotion(wxMouseEvent& event)
{
    GetWindow().SetFocus();
    vertex = VertexAt({float(event.GetX()), float(event.GetY())});
    if (vertex && hooks.showStatus)
        hooks.showStatus(Qel::Sprintf("vertex: %d, %d", vertex->x, vertex->y));
    GetWindow().Refresh(false);
    // Only the last vertex is remembered, so a stroke that goes from one vertex to another and
    // back paints the first again.
    if (event.LeftIsDown() && vertex && vertex != paintedLast) {
        ApplyBrush();
        paintedLast = vertex;
    }
}

void EditTilesetState::OnMouseDown(wxMouseEvent& event)
{
    if (event.RightDown()) {
        if (hooks.release)
            hooks.release();
        // This tool is deleted once the window's call of this handler returns.
        GetWindow().SetState(nullptr);
        return;
    }
    vertex = VertexAt({float(event.GetX()), float(event.GetY())});
    ApplyBrush();
    // Recorded even when the dab was refused, so small moves on the same vertex do not try it
    // again.
    paintedLast = vertex;
}

int EditTilesetState::BrushSize() const
{
    // Without a hook the brush is the smallest; a hook's 5 becomes 2.
    return hooks.brushSize ? std::clamp(hooks.brushSize(), 0, 2) : 0;
}

void EditTilesetState::Draw()
{
    if (!GetActiveLayer() || !vertex)
        return;
    // For the smallest brush, the square of mouse positions that pick the vertex.
    const float tile = GetActiveTileSize();
    const float brush = float(BrushSize());
    // The square is 1 + 2 * brush tiles wide. With vertex x 3, a tile of 50 and brush 1 it runs
    // from 2.5 * 50 = 125 to 5.5 * 50 = 275, three tiles.
    const Qel::Vector2 min =
        LayerToWorld({(float(vertex->x) + 0.5f - brush) * tile, (float(vertex->y) + 0.5f - brush) * tile});
    const Qel::Vector2 max =
        LayerToWorld({(float(vertex->x) + 1.5f + brush) * tile, (float(vertex->y) + 1.5f + brush) * tile});
    QelStudio::DrawRect(min, max, Qel::Color(0xFF00FF00u), false);
}

void EditTilesetState::ApplyBrush()
{
    EditorWindow& window = GetWindow();
    Layer* layer = window.GetActiveLayer();
    if (!layer || !vertex)
        return;
    const int brush = BrushSize();
    std::string refusal;
    if (!TileBrush::Dab(window.GetDocument(), window.GetActionListener(), window.GetUndoStack(), *layer, *vertex, brush,
                        tileset, &refusal)) {
        if (!refusal.empty() && hooks.showStatus)
            hooks.showStatus(refusal);
        return;
    }
    window.Refresh(false);
}
