/*
 * Draws an actor's children through the rectangle in m_bounds: Render saves both matrices, sets
 * the projection, runs Actor::Render and restores them in reverse order. ComputeRenderState
 * ignores the parent's state.
 */
#include "src/Common/CustomProjection.h"

#include "QelEngine/Common/Log.h"
#include "QelEngine/PyraSources/Common/PlatformRenderer.h"

CustomProjection::CustomProjection()
{
    SetContainer(true);
}

int CustomProjection::GetCursorAt(const Qel::RenderState&, int, const Qel::Vector2&)
{
    return 0;
}

Qel::RenderState CustomProjection::ComputeRenderState(const Qel::RenderState&) const
{
    return Qel::RenderState();
}

void CustomProjection::Render(const Qel::RenderState& state)
{
    // Checked before anything is pushed, so the early return leaves the matrix stacks balanced.
    if (m_bounds.IsEmpty()) {
        Qel::Trace("Empty bounds in CustomProjection!\n");
        return;
    }
    Qel::PlatformRenderer& renderer = Qel::RendererSubsystem::Get();
    // Setting a projection also resets the world transform: both come back afterwards.
    renderer.PushMatrix(true);
    renderer.PushMatrix(false);
    renderer.SetProjection2d(m_bounds.min.x, m_bounds.min.y, m_bounds.max.x, m_bounds.max.y, m_depth);
    Qel::Actor::Render(state);
    renderer.PopMatrix(false);
    renderer.PopMatrix(true);
}
