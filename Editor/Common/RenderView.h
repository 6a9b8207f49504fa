#pragma once
// The view of a zoomable, scrollable editor window without the window: the zoom step, the world
// point at the top-left pixel, the scene it may not leave, and the scrollbars that follow from
// them. The window feeds it its client size, the pointer and the scroll events, and asks it where
// world points land. A window of zero width or height keeps its view until it has a size again.
//
// The world may be in other units than the pixels it is drawn in: a world unit is pixelsPerUnit
// pixels at zoom 1 (the level window's world is in game units, 256 level pixels each). Zoom steps,
// line scrolls and the scrollbars count those pixels.

#include "QelEngine/Common/Aabb2.h"
#include "QelEngine/Common/Vector2.h"

#include <array>
#include <cstdint>
#include <optional>

class RenderView {
public:
    // Window pixels per pixel of the world, ascending.
    static constexpr std::array<float, 16> ZoomTable{0.02f, 0.04f, 0.08f, 0.15f, 0.25f, 0.5f, 0.75f, 1.0f,
                                                     1.5f,  2.0f,  3.0f,  4.0f,  5.0f,  6.0f,  7.0f,  8.0f};
    static constexpr int32_t DefaultZoomIndex = 7;
    static constexpr float LineScroll = 50.0f;  // pixels of the world
    static constexpr float PageScroll = 500.0f; // window pixels

    enum class ScrollKind { Top, Bottom, LineUp, LineDown, PageUp, PageDown, ThumbTrack, ThumbRelease };

    struct Scrollbar {
        int32_t position = 0;
        int32_t thumb = 0;
        int32_t range = 0;
        bool operator==(const Scrollbar&) const = default;
    };

    explicit RenderView(bool navigable, float pixelsPerUnit = 1.0f);

    static int32_t ClampZoomIndex(int32_t index);

    bool IsNavigable() const { return navigable; }
    float GetPixelsPerUnit() const { return pixelsPerUnit; }
    int32_t GetZoomIndex() const { return ClampZoomIndex(zoomIndex); }
    // Window pixels per world unit.
    float GetZoom() const { return ZoomTable[size_t(GetZoomIndex())] * pixelsPerUnit; }
    float GetInverseZoom() const { return 1.0f / GetZoom(); }

    const Qel::Vector2& GetViewOrigin() const { return viewOrigin; }
    const Qel::Aabb2& GetSceneBounds() const { return sceneBounds; }
    const Qel::Vector2& GetScrollMargin() const { return scrollMargin; }
    // Callers then scroll to apply them.
    void SetSceneBounds(const Qel::Aabb2& bounds) { sceneBounds = bounds; }
    void SetScrollMargin(const Qel::Vector2& margin) { scrollMargin = margin; }

    Qel::IntVector2 GetClientSize() const { return clientSize; }
    bool HasSize() const { return clientSize.x > 0 && clientSize.y > 0; }
    // A new client size; the view is clamped again.
    void Resize(Qel::IntVector2 size);

    // Neither clamps nor checks the size.
    void SetViewCenter(const Qel::Vector2& center);
    void CenterOnScene() { SetViewCenter(sceneBounds.GetCenter()); }
    Qel::Aabb2 GetVisibleRect() const;
    Qel::Vector2 ScreenToWorld(float px, float py) const;
    Qel::Vector2 WorldToScreen(const Qel::Vector2& world) const;

    // Clamps the origin to the scene bounds and margin; an axis on which the scene with its margin
    // is smaller than the window is centred.
    void ScrollTo(const Qel::Vector2& origin);
    // Zooms so that the world point under the pointer (client pixels, possibly outside the window)
    // stays where it is.
    void SetZoom(int32_t index, Qel::Vector2 pointer);
    // The default zoom, with the scene's centre in the window's centre.
    void ResetView(Qel::Vector2 pointer);

    // False when not navigable: the window passes the event on and the view is untouched.
    bool Wheel(int32_t rotation, Qel::Vector2 pointer);
    bool Scroll(ScrollKind kind, bool horizontal, int32_t position);

    // In pixels of the world; empty when not navigable: the window's scrollbars are left alone.
    std::optional<Scrollbar> GetScrollbar(bool horizontal) const;

private:
    bool navigable;
    float pixelsPerUnit;
    int32_t zoomIndex = DefaultZoomIndex;
    Qel::Vector2 viewOrigin;
    Qel::Vector2 scrollMargin;
    Qel::Aabb2 sceneBounds{0.0f, 0.0f, 800.0f, 600.0f};
    Qel::IntVector2 clientSize;
};
