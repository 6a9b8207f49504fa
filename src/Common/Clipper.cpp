#include "src/Common/Clipper.h"

#include "QelEngine/PyraSources/Common/GameRenderWindow.h"
#include "QelEngine/PyraSources/Common/PlatformRenderer.h"

#include <algorithm>
#include <cmath>

void Clipper::Render(const Qel::RenderState& state)
{
    Qel::PlatformRenderer& renderer = Qel::RendererSubsystem::Get();
    const Qel::Aabb2& projection = renderer.GetProjectionRect2d();
    const float depth = renderer.GetProjectionDepth2d();
    const float width = projection.max.x - projection.min.x, height = projection.max.y - projection.min.y;
    Qel::IntVector2 viewportPosition, viewportSize;
    renderer.GetViewport(viewportPosition, viewportSize);
    if (width == 0.0f || height == 0.0f || !std::isfinite(width) || !std::isfinite(height) || viewportSize.x <= 0 ||
        viewportSize.y <= 0)
        return;

    // The rectangle on screen, in the projection's coordinates.
    const Qel::Vector2& size = GetSize();
    Qel::Aabb2 box;
    for (const Qel::Vector2& corner : {Qel::Vector2(0, 0), Qel::Vector2(size.x, 0), size, Qel::Vector2(0, size.y)})
        box.AddPoint(state.matrix.TransformPoint(corner));

    // In pixels of the target; a projection with top below bottom (or right left of left) turns
    // the box over, so its corners are bounded again.
    const float pixelsX = float(viewportSize.x) / width, pixelsY = float(viewportSize.y) / height;
    const auto toPixels = [&](const Qel::Vector2& p) {
        return Qel::Vector2(float(viewportPosition.x) + (p.x - projection.min.x) * pixelsX,
                            float(viewportPosition.y) + (p.y - projection.min.y) * pixelsY);
    };
    Qel::Aabb2 pixels;
    pixels.Set(toPixels(box.min), toPixels(box.max));

    // Whole pixels inside the render window. Bounds beyond the int range (a huge or broken
    // matrix) are held to the window before they are converted.
    const Qel::GameRenderWindow& window = Qel::GameRenderWindowSubsystem::Get();
    const auto clamp = [](float value, int high) { return std::isnan(value) ? 0 : int(std::clamp(value, 0.0f, float(high))); };
    const int left = clamp(std::trunc(pixels.min.x), window.GetWidth());
    const int top = clamp(std::trunc(pixels.min.y), window.GetHeight());
    const int right = clamp(std::trunc(pixels.max.x), window.GetWidth());
    const int bottom = clamp(std::trunc(pixels.max.y), window.GetHeight());
    if (right <= left || bottom <= top)
        return;

    // The same pixels in the projection's coordinates, so drawing keeps its scale.
    const auto toProjection = [&](int x, int y) {
        return Qel::Vector2(projection.min.x + float(x - viewportPosition.x) / pixelsX,
                            projection.min.y + float(y - viewportPosition.y) / pixelsY);
    };
    const Qel::Vector2 topLeft = toProjection(left, top), bottomRight = toProjection(right, bottom);

    // Setting a projection also resets the world transform: both come back afterwards.
    renderer.PushMatrix(true);
    renderer.PushMatrix(false);
    renderer.SetViewport({left, top}, {right - left, bottom - top});
    renderer.SetProjection2d(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y, depth);
    Scene::Render(state);
    renderer.SetViewport(viewportPosition, viewportSize);
    renderer.PopMatrix(false);
    renderer.PopMatrix(true);
}

QEL_REGISTER_CLASS(Clipper);
