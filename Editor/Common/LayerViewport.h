#pragma once
// What one layer shows of the level window's visible world rectangle: the layer's own view
// rectangle (as the layer places itself for drawing), and the mappings between the layer's
// points, the world and the window's pixels. A layer with speed factor s, global scale g and
// offset o shows, for a view centred at world point c, the layer point (c x s - o) / g at the
// centre; a pixel is 1 / (zoom x g) layer units whatever the speed.

#include "QelEngine/Common/Aabb2.h"
#include "QelEngine/Common/Matrix32.h"
#include "QelEngine/Common/Vector2.h"

class Layer;

class LayerViewport {
public:
    LayerViewport(const Layer& layer, const Qel::Aabb2& visible);

    // The rectangle of layer points shown in the window.
    const Qel::Aabb2& GetViewRect() const { return view; }
    // Layer points to world points: the view rectangle onto the visible rectangle.
    Qel::Matrix32 GetTransform() const;
    Qel::Vector2 LayerToWorld(const Qel::Vector2& point) const;
    // A client pixel into the layer; a window without a size maps every pixel to the view's min.
    Qel::Vector2 ScreenToLayer(const Qel::Vector2& pixel, Qel::IntVector2 clientSize) const;

private:
    Qel::Aabb2 visible;
    Qel::Aabb2 view;
};
