/*
 * Converts between window pixels and world points and keeps the visible part of the world inside
 * the scene. The state is a zoom index, a view origin and a client size, from which the visible
 * rectangle and the scrollbars are worked out on demand. Resizing, scrolling and, once the window
 * has a size, zooming end in ScrollTo, which does the clamping; SetViewCenter writes the origin
 * directly. New scene bounds or margins therefore take effect at the next ScrollTo.
 */
#include "Editor/Common/RenderView.h"

#include <algorithm>

RenderView::RenderView(bool navigable_, float pixelsPerUnit_) : navigable(navigable_), pixelsPerUnit(pixelsPerUnit_) {}

int32_t RenderView::ClampZoomIndex(int32_t index)
{
    return std::clamp(index, int32_t(0), int32_t(ZoomTable.size()) - 1);
}

void RenderView::Resize(Qel::IntVector2 size)
{
    // A negative size counts as 0, which HasSize reports as no size, so ScrollTo then leaves the
    // origin as it was.
    clientSize = {std::max(size.x, int32_t(0)), std::max(size.y, int32_t(0))};
    ScrollTo(viewOrigin);
}

void RenderView::SetViewCenter(const Qel::Vector2& center)
{
    const Qel::Vector2 half{float(clientSize.x) * GetInverseZoom() * 0.5f, float(clientSize.y) * GetInverseZoom() * 0.5f};
    viewOrigin = center - half;
}

Qel::Aabb2 RenderView::GetVisibleRect() const
{
    const Qel::Vector2 extent{float(clientSize.x) * GetInverseZoom(), float(clientSize.y) * GetInverseZoom()};
    return {viewOrigin, viewOrigin + extent};
}

// origin + pixel / zoom: the same point as min + size * (pixel / client size), without dividing by
// a client size that may be zero.
Qel::Vector2 RenderView::ScreenToWorld(float px, float py) const
{
    return viewOrigin + Qel::Vector2{px, py} * GetInverseZoom();
}

Qel::Vector2 RenderView::WorldToScreen(const Qel::Vector2& world) const
{
    return (world - viewOrigin) * GetZoom();
}

void RenderView::ScrollTo(const Qel::Vector2& origin)
{
    if (!HasSize())
        return;
    const float inverse = GetInverseZoom();
    const float visible[2] = {float(clientSize.x) * inverse, float(clientSize.y) * inverse};
    const float lo[2] = {sceneBounds.min.x - scrollMargin.x, sceneBounds.min.y - scrollMargin.y};
    const float hi[2] = {sceneBounds.max.x + scrollMargin.x, sceneBounds.max.y + scrollMargin.y};
    const float requested[2] = {origin.x, origin.y};
    float result[2];
    // With a scene from 0 to 800, no margin and 400 units visible, a requested 500 becomes 800 -
    // 400 = 400 and a requested -20 becomes 0.
    for (int axis = 0; axis < 2; ++axis) {
        float value = requested[axis];
        if (lo[axis] > value)
            value = lo[axis];
        else if (value > hi[axis] - visible[axis])
            value = hi[axis] - visible[axis];
        // Tested last so that it overrides the clamps above, which cannot both hold when the
        // window shows more than the scene. With 1000 units visible of a scene from 0 to 800 the
        // origin is 400 - 500 = -100, leaving 100 free on either side.
        if (visible[axis] > hi[axis] - lo[axis])
            value = (lo[axis] + hi[axis]) * 0.5f - visible[axis] * 0.5f;
        result[axis] = value;
    }
    viewOrigin = {result[0], result[1]};
}

void RenderView::SetZoom(int32_t index, Qel::Vector2 pointer)
{
    const int32_t newIndex = ClampZoomIndex(index);
    if (!HasSize()) {
        zoomIndex = newIndex;
        return;
    }
    // The change of one pixel's size in world units; the point under the pointer stays put.
    const float d = 1.0f / (ZoomTable[size_t(newIndex)] * pixelsPerUnit) - GetInverseZoom();
    // Needs the old zoom, so it comes before zoomIndex changes. From zoom 1 to 2 with the pointer
    // at 300 and the origin at 0, d is -0.5 and the origin becomes 150; the pointer is then over
    // 150 + 300 * 0.5 = 300, as before. ScrollTo may still shift this at the scene's edges.
    const Qel::Vector2 origin = viewOrigin - pointer * d;
    zoomIndex = newIndex;
    ScrollTo(origin);
}

void RenderView::ResetView(Qel::Vector2 pointer)
{
    // The zoom goes first, because half the window in world units depends on it.
    SetZoom(DefaultZoomIndex, pointer);
    const float inverse = GetInverseZoom();
    const Qel::Vector2 half{float(clientSize.x) * 0.5f * inverse, float(clientSize.y) * 0.5f * inverse};
    ScrollTo(sceneBounds.GetCenter() - half);
}

bool RenderView::Wheel(int32_t rotation, Qel::Vector2 pointer)
{
    if (!navigable)
        return false;
    SetZoom(GetZoomIndex() + (rotation > 0 ? 1 : -1), pointer);
    return true;
}

bool RenderView::Scroll(ScrollKind kind, bool horizontal, int32_t position)
{
    if (!navigable)
        return false;
    Qel::Vector2 origin = viewOrigin;
    float& value = horizontal ? origin.x : origin.y;
    const float lowest = horizontal ? sceneBounds.min.x - scrollMargin.x : sceneBounds.min.y - scrollMargin.y;
    switch (kind) {
    // A page is a distance in the window and a line a distance in the world: at zoom 2 and one
    // pixel per unit a page moves 250 units, while a line moves 50 at any zoom.
    case ScrollKind::PageUp: value -= PageScroll * GetInverseZoom(); break;
    case ScrollKind::PageDown: value += PageScroll * GetInverseZoom(); break;
    case ScrollKind::LineUp: value -= LineScroll / pixelsPerUnit; break;
    case ScrollKind::LineDown: value += LineScroll / pixelsPerUnit; break;
    // The inverse of the position GetScrollbar reports, which counts from the scene's edge less
    // the margin.
    case ScrollKind::ThumbTrack: value = lowest + float(position) / pixelsPerUnit; break;
    case ScrollKind::Top:
    case ScrollKind::Bottom:
    case ScrollKind::ThumbRelease: break;
    }
    ScrollTo(origin);
    return true;
}

std::optional<RenderView::Scrollbar> RenderView::GetScrollbar(bool horizontal) const
{
    if (!navigable)
        return std::nullopt;
    const float view = horizontal ? viewOrigin.x : viewOrigin.y;
    const float lo = horizontal ? sceneBounds.min.x : sceneBounds.min.y;
    const float margin = horizontal ? scrollMargin.x : scrollMargin.y;
    const float extent = horizontal ? sceneBounds.GetWidth() : sceneBounds.GetHeight();
    const float client = float(horizontal ? clientSize.x : clientSize.y);
    // For a scene 800 wide with a margin of 100, a client width of 400, zoom 2 and one pixel per
    // unit, the thumb is 200 and the range 1000; the position is 0 at a view origin of -100.
    return Scrollbar{int32_t((view - (lo - margin)) * pixelsPerUnit),
                     int32_t(client * GetInverseZoom() * pixelsPerUnit),
                     int32_t((extent + 2.0f * margin) * pixelsPerUnit)};
}
