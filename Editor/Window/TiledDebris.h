#pragma once
// A layer's field of drifting specks as the level window shows it. The game's field fills a window
// round the camera that covers the game's widest view; the level window may show far more than
// that, so the field is drawn again side by side, a window apart, over the layer's whole view. A
// speck that leaves the window comes back on the far side, so the copies meet without a seam and
// the view shows the game's density of specks everywhere.
//
// A field whose window has no width or height (no game configuration read) is not drawn: its
// specks would all lie on one spot.

#include "QelEngine/Common/Aabb2.h"
#include "QelEngine/Common/Vector2.h"

#include <vector>

class Layer;

class TiledDebris {
public:
    // More copies than this in a view are not drawn: the window is then a few pixels wide.
    static constexpr int MaxCopies = 4096;

    // The translations of the copies of the window that reach into the view, or a speck's
    // reach beyond it; none for an empty window or when more than MaxCopies would be needed.
    static std::vector<Qel::Vector2> Offsets(const Qel::Aabb2& window, const Qel::Aabb2& view);
    // Draws the layer's debris over the layer's view rectangle, through the layer's projection.
    static void Render(const Layer& layer);
};
