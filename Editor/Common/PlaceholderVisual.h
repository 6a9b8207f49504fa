#pragma once
// The stand-in look of an object whose actor the data lacks: a square centred
// on the object that the tools' hit test finds, in any display mode.

#include "QelEngine/Common/Graphic.h"

class PlaceholderVisual : public Qel::Graphic {
public:
    // The side in the pixels of the actors it stands for.
    explicit PlaceholderVisual(float side);

    bool HitTestSelf(const Qel::RenderState& state, const Qel::Vector2& point) const override;
};
