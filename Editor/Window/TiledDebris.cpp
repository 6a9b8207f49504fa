/*
 * Repeats a layer's debris field over the layer's whole view. Offsets works out which whole-window
 * shifts touch the view, and Render draws the same debris once for each, moved by the world
 * matrix.
 */
#include "Editor/Window/TiledDebris.h"

#include "src/Common/Debris.h"
#include "src/Common/Layer.h"

#include "QelEngine/Common/Matrix32.h"
#include "QelEngine/PyraSources/Common/PlatformRenderer.h"

#include <cmath>

std::vector<Qel::Vector2> TiledDebris::Offsets(const Qel::Aabb2& window, const Qel::Aabb2& view)
{
    const float width = window.max.x - window.min.x;
    const float height = window.max.y - window.min.y;
    // The sizes are tested as "not greater than zero" so that NaN is refused too.
    if (view.IsEmpty() || !(width > 0.0f) || !(height > 0.0f) || !std::isfinite(width) || !std::isfinite(height))
        return {};
    // A speck drawn round a point near the window's edge reaches a little over it.
    const float reachX = width * 0.1f;
    const float reachY = height * 0.1f;
    // With a window from 0 to 100 and a view from 50 to 250, the reach is 10: floor(40 / 100) = 0
    // and floor(260 / 100) = 2, so the shifts are 0, 100 and 200.
    const double firstX = std::floor((double(view.min.x) - reachX - window.min.x) / width);
    const double lastX = std::floor((double(view.max.x) + reachX - window.min.x) / width);
    const double firstY = std::floor((double(view.min.y) - reachY - window.min.y) / height);
    const double lastY = std::floor((double(view.max.y) + reachY - window.min.y) / height);
    // Counted in double before the loops, so a huge view neither overflows an integer nor fills
    // the vector.
    if (!std::isfinite(firstX) || !std::isfinite(lastX) || !std::isfinite(firstY) || !std::isfinite(lastY) ||
        (lastX - firstX + 1.0) * (lastY - firstY + 1.0) > double(MaxCopies))
        return {};
    std::vector<Qel::Vector2> offsets;
    for (double j = firstY; j <= lastY; ++j)
        for (double i = firstX; i <= lastX; ++i)
            offsets.emplace_back(float(i * width), float(j * height));
    return offsets;
}

void TiledDebris::Render(const Layer& layer)
{
    // The layer must have debris; the pointer is not checked.
    Debris& debris = *layer.GetDebris();
    const Qel::Aabb2& view = layer.GetBounds();
    if (debris.GetParticles().empty() || !debris.IsVisible())
        return;
    const std::vector<Qel::Vector2> offsets = Offsets(debris.GetArea(), view);
    if (offsets.empty())
        return;
    Qel::PlatformRenderer& renderer = Qel::RendererSubsystem::Get();
    // As the layer draws its children.
    renderer.PushMatrix(true);
    renderer.PushMatrix(false);
    renderer.SetProjection2d(view.min.x, view.min.y, view.max.x, view.max.y, layer.GetDepth());
    for (const Qel::Vector2& offset : offsets) {
        // Pushed and popped for each copy, so the shifts do not add up.
        renderer.PushMatrix(false);
        renderer.MultiplyWorldMatrix(Qel::Matrix32(1.0f, 0.0f, 0.0f, 1.0f, offset.x, offset.y));
        debris.RenderStandalone();
        renderer.PopMatrix(false);
    }
    renderer.PopMatrix(false);
    renderer.PopMatrix(true);
}
