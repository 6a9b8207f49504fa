#pragma once
// Draws the next sibling graphic through the shape of the sibling after that: the first graphic's
// texture is shown only where the two rectangles overlap, multiplied by the second graphic's
// texture as a mask. The two siblings are marked each update so that they skip their own drawing.

#include "QelEngine/Common/Actor.h"

#include <vector>

namespace Qel {

class Graphic;

class MaskedEffect : public AnimableClass<MaskedEffect, Actor> {
public:
    static constexpr std::string_view ClassName = "Qel::MaskedEffect";
    static void Register();

    MaskedEffect() = default;

    bool IsEnabled() const { return m_enabled; }
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    BlendMode GetBlendMode() const { return m_blendMode; }
    void SetBlendMode(BlendMode mode) { m_blendMode = mode; }

    // The actor's update, then the mark on the two following siblings when both are graphics.
    void Update(int32_t timeMs) override;
    // The overlap of the two following graphics, textured by the first and masked by the second.
    void Render(const RenderState& state) override;
    // When enabled: one item without texture.
    void SubmitToRenderList(const RenderState& state, RenderList* list) override;

    // The two graphics that follow the effect among its siblings, when both are graphics.
    bool GetMaskedPair(Graphic*& first, Graphic*& second) const;

    // Clips a convex polygon against the convex quad, whose winding tells inside from outside.
    // False for geometry that cannot be clipped reliably (a quad without area, an edge crossing
    // too flat to intersect); the result is then empty.
    static bool ClipPolygon(const std::vector<Vector2>& polygon, const Vector2 (&quad)[4], std::vector<Vector2>& out);

private:
    bool m_enabled = true;
    BlendMode m_blendMode = BlendMode::Default;
};

} // namespace Qel
