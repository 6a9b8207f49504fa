/*
 * Looks up the mode's factor pair and hands it to the renderer, switching alpha blending on even
 * for Opaque.
 */
#include "QelEngine/Common/BlendMode.h"

#include "QelEngine/PyraSources/Common/PlatformRenderer.h"

namespace Qel {

void SetRendererBlendMode(BlendMode mode)
{
    PlatformRenderer& renderer = RendererSubsystem::Get();
    const BlendFactors factors = GetBlendFactors(mode);
    renderer.EnableAlphaBlending(true);
    renderer.SetBlendFactors(factors.source, factors.destination);
}

} // namespace Qel
