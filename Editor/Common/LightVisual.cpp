/*
 * Groups a bulb and an optional glow into one scene and answers hit tests through the bulb alone.
 */
#include "Editor/Common/LightVisual.h"

#include "QelEngine/Common/RenderState.h"

LightVisual::LightVisual(Qel::Graphic* bulb, Qel::Graphic* glow) : m_bulb(bulb)
{
    SetHitTestMethod(Qel::HitTestMethod::Contents);
    GetChildren().Add(bulb);
    if (glow) {
        glow->SetHitTestMethod(Qel::HitTestMethod::Skip);
        GetChildren().Add(glow);
    }
}

bool LightVisual::HitTestSelf(const Qel::RenderState& state, const Qel::Vector2& point) const
{
    // The bulb is a child, so its render state is derived from this scene's before it tests the
    // point.
    return m_bulb->IsVisible() && m_bulb->HitTestSelf(m_bulb->ComputeRenderState(state), point);
}
