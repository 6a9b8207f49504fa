#pragma once
// How a graphic is blended onto what lies under it, and the renderer settings each mode maps to.

#include <cstdint>

namespace Qel {

enum class BlendMode : int32_t {
    Default = 0,
    Alpha = 1,
    Add = 2,
    Burn = 3,
    Overlay = 4,
    Modulate = 5,
    Modulate2X = 6,
    Silhouette = 7,
    Opaque = 8,
};

// Source and destination blend factors in the renderer's numbering: 0 zero, 1 one, 2 source
// colour, 4 source alpha, 5 inverse source alpha, 6 destination colour.
struct BlendFactors {
    int32_t source;
    int32_t destination;
    constexpr bool operator==(const BlendFactors&) const = default;
};

// The factor pair of a preset; modes without one of their own blend by source alpha.
constexpr BlendFactors GetBlendFactors(BlendMode mode)
{
    switch (mode) {
    case BlendMode::Add:
        return {4, 1};
    case BlendMode::Burn:
        return {6, 5};
    case BlendMode::Overlay:
        return {6, 1};
    case BlendMode::Modulate:
        return {6, 0};
    case BlendMode::Modulate2X:
        return {6, 2};
    default:
        return {4, 5};
    }
}

// Switches the renderer's alpha blending on and sets the preset's factor pair.
void SetRendererBlendMode(BlendMode mode);

// The renderer's draw mode for textured draws: 2 for Silhouette, 5 for Opaque, else 0.
constexpr int32_t BlendModeToDrawMode(BlendMode mode)
{
    return mode == BlendMode::Silhouette ? 2 : mode == BlendMode::Opaque ? 5 : 0;
}

} // namespace Qel
