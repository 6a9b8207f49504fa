/*
 * Works out which part of a layer lies under the visible world rectangle, then converts points
 * between the two. The constructor fixes both rectangles, and the mappings are computed from them
 * alone, so a moved camera or changed layer needs a new object.
 */
#include "Editor/Common/LayerViewport.h"

#include "src/Common/Layer.h"

LayerViewport::LayerViewport(const Layer& layer, const Qel::Aabb2& visible) : visible(visible)
{
    // As Layer::SetView places the layer for a camera at the visible rectangle's centre.
    const Qel::Vector2 centre = visible.GetCenter();
    // The global scale must not be zero. With speed 0.5, offset 1, scale 2 and a visible x range
    // of 2 to 18, the middle is (10 x 0.5 - 1) / 2 = 2 and the view runs from -2 to 6.
    const float k = 1.0f / layer.GetGlobalScale();
    const Qel::Vector2 middle((centre.x * layer.GetSpeedFactor() - layer.GetOffset().x) * k,
                              (centre.y * layer.GetSpeedFactor() - layer.GetOffset().y) * k);
    const Qel::Vector2 half(visible.GetWidth() * 0.5f * k, visible.GetHeight() * 0.5f * k);
    view = Qel::Aabb2(middle - half, middle + half);
}

Qel::Matrix32 LayerViewport::GetTransform() const
{
    const Qel::Vector2 viewSize = view.GetSize();
    const Qel::Vector2 visibleSize = visible.GetSize();
    // A view without width or height gets factor 1 instead of a division by zero.
    const float sx = viewSize.x > 0.0f ? visibleSize.x / viewSize.x : 1.0f;
    const float sy = viewSize.y > 0.0f ? visibleSize.y / viewSize.y : 1.0f;
    Qel::Matrix32 toOrigin(1, 0, 0, 1, -view.min.x, -view.min.y);
    toOrigin.Scale({sx, sy});
    return toOrigin * Qel::Matrix32(1, 0, 0, 1, visible.min.x, visible.min.y);
}

Qel::Vector2 LayerViewport::LayerToWorld(const Qel::Vector2& point) const
{
    return GetTransform().TransformPoint(point);
}

Qel::Vector2 LayerViewport::ScreenToLayer(const Qel::Vector2& pixel, Qel::IntVector2 clientSize) const
{
    if (clientSize.x <= 0 || clientSize.y <= 0)
        return view.min;
    const Qel::Vector2 size = view.GetSize();
    return {view.min.x + size.x * pixel.x / float(clientSize.x), view.min.y + size.y * pixel.y / float(clientSize.y)};
}
