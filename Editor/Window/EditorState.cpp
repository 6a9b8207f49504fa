/*
 * Passes the tools' questions about coordinates and the active layer on to the window. The layer
 * is looked up at each call instead of being kept, so a change of layer counts at once; without
 * one, the answers fall back to null, zero or the point given.
 */
#include "Editor/Window/EditorState.h"

#include "Editor/Window/EditorWindow.h"
#include "src/Common/Layer.h"

Layer* EditorState::GetActiveLayer() const
{
    return window.GetActiveLayer();
}

Qel::Vector2 EditorState::ScreenToWorld(const Qel::Vector2& pixel) const
{
    return window.PixelToWorld(pixel);
}

Qel::Vector2 EditorState::ScreenToLayer(const Qel::Vector2& pixel, const Layer* layer) const
{
    if (!layer)
        layer = GetActiveLayer();
    return layer ? window.ScreenToLayer(pixel, *layer) : pixel;
}

Qel::Vector2 EditorState::LayerToWorld(const Qel::Vector2& point) const
{
    const Layer* layer = GetActiveLayer();
    return layer ? window.LayerToWorld(point, *layer) : point;
}

TileGrid* EditorState::GetActiveTileGrid() const
{
    Layer* layer = GetActiveLayer();
    return layer ? layer->GetGrid() : nullptr;
}

float EditorState::GetActiveTileSize() const
{
    const Layer* layer = GetActiveLayer();
    return layer ? layer->GetTileSize() : 0.0f;
}
