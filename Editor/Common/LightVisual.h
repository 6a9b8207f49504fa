#pragma once
// A light's look in the level window: a scene of its bulb and, around it, the glow it casts. The
// glow reaches far beyond the bulb, so only the bulb is picked: a click on what the glow covers
// reaches whatever lies there, as if no light were near.

#include "QelEngine/Common/Scene.h"

class LightVisual : public Qel::Scene {
public:
    // Takes the bulb and the glow (null for none) as its children, in that order.
    LightVisual(Qel::Graphic* bulb, Qel::Graphic* glow);

    // Whatever the display mode: the bulb's own test, while the bulb shows.
    bool HitTestSelf(const Qel::RenderState& state, const Qel::Vector2& point) const override;

private:
    const Qel::Graphic* m_bulb;
};
