#pragma once
// An actor that draws its children through a projection of its own: its world rectangle fills
// the whole viewport, whatever its parent's transform is. Layers and the level's lighting are
// drawn this way.

#include "QelEngine/Common/Aabb2.h"
#include "QelEngine/Common/Actor.h"

class CustomProjection : public Qel::Actor {
public:
    CustomProjection();

    // The world rectangle shown; empty (0.1, 0.1, 0, 0) until set, which draws nothing.
    const Qel::Aabb2& GetBounds() const { return m_bounds; }
    void SetBounds(const Qel::Aabb2& bounds) { m_bounds = bounds; }
    float GetDepth() const { return m_depth; }
    void SetDepth(float depth) { m_depth = depth; }

    // No cursor shows over it.
    int GetCursorAt(const Qel::RenderState& state, int pointer, const Qel::Vector2& point) override;
    // The children start from a fresh state: identity, white, default blending.
    Qel::RenderState ComputeRenderState(const Qel::RenderState& parent) const override;
    void Render(const Qel::RenderState& state) override;

private:
    Qel::Aabb2 m_bounds{0.1f, 0.1f, 0.0f, 0.0f};
    float m_depth = 0.0f;
};
