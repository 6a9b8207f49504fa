/*
 * Fits the logical screen into whatever window the system gives, and switches between full screen
 * and a list of window presets. The free functions do the arithmetic: the view with its bands, the
 * largest view, and the drawing size for a window area. ToggleFullscreen and CycleWindowResolution
 * change the state and hand over to ApplyDisplayMode, which requests the mode and fits the view to
 * the window actually obtained. FollowWindow handles later size changes by comparing the window
 * area with the one last fitted.
 */
#include "src/Game/WindowModes.h"

#include "src/Game/GameServices.h"

#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/StringUtils.h"

#include <cstdint>

// The view is in logical units and reaches past the logical screen by the bands. A window twice as
// wide as the logical screen and equally high has sx = 2 and sy = 1, so the scale is 1 and the
// view runs from half a screen width left of 0 to half a width past the right edge.
std::optional<Qel::Aabb2> LetterboxView(int width, int height)
{
    if (width <= 0 || height <= 0)
        return std::nullopt;
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    const float sx = w / kLogicalScreenWidth;
    const float sy = h / kLogicalScreenHeight;
    float scale = 0.0f;
    float ox = 0.0f;
    float oy = 0.0f;
    if (sy > sx) {
        scale = sx;
        oy = (h - kLogicalScreenHeight * scale) / 2.0f;
    } else {
        scale = sy;
        ox = (w - kLogicalScreenWidth * scale) / 2.0f;
    }
    // 0 - x, so that a side without a band starts at 0 rather than -0.
    return Qel::Aabb2(0.0f - ox / scale, 0.0f - oy / scale, kLogicalScreenWidth + ox / scale,
                      kLogicalScreenHeight + oy / scale);
}

Qel::Aabb2 LargestView()
{
    const int unit = static_cast<int>(kLogicalScreenHeight);
    // Only the shape matters, since LetterboxView divides the scale out again; the unit just turns
    // the ratio into a pixel size. The results are used unchecked, so the shape constants must be
    // positive.
    Qel::Aabb2 view = *LetterboxView(kWidestWindowShape[0] * unit, kWidestWindowShape[1] * unit);
    view.Union(*LetterboxView(kTallestWindowShape[0] * unit, kTallestWindowShape[1] * unit));
    return view;
}

Qel::IntVector2 DrawingSizeFor(int width, int height)
{
    const int64_t w = width;
    const int64_t h = height;
    // Ratios are compared by cross-multiplying in 64 bits, which avoids rounding and int overflow.
    // If the widest shape were 2:1, an area of 3000x1000 would give 2000x1000. Areas between the
    // two limits are returned unchanged.
    if (w * kWidestDesktopShape[1] > h * kWidestDesktopShape[0])
        return {static_cast<int>(h * kWidestDesktopShape[0] / kWidestDesktopShape[1]), height};
    if (h * kTallestDesktopShape[0] > w * kTallestDesktopShape[1])
        return {width, static_cast<int>(w * kTallestDesktopShape[1] / kTallestDesktopShape[0])};
    return {width, height};
}

void WindowModes::ComputeLetterbox(int width, int height)
{
    // A size that is not positive leaves the previous view in place.
    if (const std::optional<Qel::Aabb2> view = LetterboxView(width, height))
        GameServices::Get().SetViewRectangle(*view);
}

void WindowModes::ApplyDisplayMode()
{
    GameServices& services = GameServices::Get();
    const WindowPreset& preset = kWindowPresets[static_cast<size_t>(m_presetIndex)];
    // Full screen takes its size from the stored desktop size, so that must have been read before
    // this runs.
    const int width = m_fullscreen ? m_desktopSize.x : preset.width;
    const int height = m_fullscreen ? m_desktopSize.y : preset.height;
    services.SetDisplayMode(width, height, m_fullscreen);
    // A window manager that gives the window a size of its own does so later: FollowWindow fits it.
    m_fittedArea = services.GetWindowArea();
    // The system may give another window than the one asked for (full screen refused): the view
    // fits the window there is.
    const Qel::IntVector2 window = services.GetWindowSize();
    // A size of zero or less counts as no answer, and the size asked for is used below. On a
    // mismatch the full-screen flag is cleared, because FollowWindow ignores the window while it
    // is set.
    if (window.x > 0 && window.y > 0 && (window.x != width || window.y != height)) {
        Qel::Trace(Qel::Sprintf("Asked for a %dx%d %s, got a %dx%d window\n", width, height,
                                m_fullscreen ? "full screen" : "window", window.x, window.y));
        m_fullscreen = false;
        ComputeLetterbox(window.x, window.y);
        return;
    }
    ComputeLetterbox(width, height);
}

void WindowModes::FollowWindow()
{
    if (m_fullscreen)
        return;
    GameServices& services = GameServices::Get();
    const Qel::IntVector2 area = services.GetWindowArea();
    if (area.x <= 0 || area.y <= 0 || area == m_fittedArea)
        return;
    // The area is remembered, not the size drawn: the two differ when the shape is limited or the
    // device takes less, and comparing with the drawn size would repeat the work on every call.
    m_fittedArea = area;
    const Qel::IntVector2 drawn = DrawingSizeFor(area.x, area.y);
    services.SetDrawingSize(drawn.x, drawn.y);
    // The window draws at a smaller size of that shape when the graphics device takes no back
    // buffer so large: the view fits the size it took.
    const Qel::IntVector2 taken = services.GetWindowSize();
    if (taken.x > 0 && taken.y > 0)
        ComputeLetterbox(taken.x, taken.y);
    else
        ComputeLetterbox(drawn.x, drawn.y);
}

void WindowModes::ToggleFullscreen()
{
    // Read before the switch, as ApplyDisplayMode uses it for the full-screen size. On the way
    // back the preset gives the size.
    if (!m_fullscreen)
        m_desktopSize = GameServices::Get().GetDesktopSize();
    m_fullscreen = !m_fullscreen;
    ApplyDisplayMode();
}

bool WindowModes::FitsDesktop(int index) const
{
    // Preset 0 counts as fitting on any desktop, and an unknown desktop size rules nothing out.
    if (index == 0 || m_desktopSize.x <= 0 || m_desktopSize.y <= 0)
        return true;
    const WindowPreset& preset = kWindowPresets[static_cast<size_t>(index)];
    return preset.width <= m_desktopSize.x && preset.height <= m_desktopSize.y;
}

void WindowModes::CycleWindowResolution()
{
    m_desktopSize = GameServices::Get().GetDesktopSize();
    const int count = static_cast<int>(kWindowPresets.size());
    int next = m_presetIndex;
    // Tries the other presets once each, wrapping round: with 4 presets and index 2 the order is
    // 3, 0, 1. Since preset 0 is accepted regardless, the search can come back empty only when
    // preset 0 is the current one.
    for (int step = 1; step < count; ++step) {
        const int candidate = (m_presetIndex + step) % count;
        if (FitsDesktop(candidate)) {
            next = candidate;
            break;
        }
    }
    if (next == m_presetIndex) {
        const WindowPreset& preset = kWindowPresets[static_cast<size_t>(m_presetIndex)];
        Qel::Trace(Qel::Sprintf("Window resolution stays %dx%d: no other size fits the %dx%d screen\n", preset.width,
                                preset.height, m_desktopSize.x, m_desktopSize.y));
        return;
    }
    SetPresetIndex(next);
    const WindowPreset& preset = kWindowPresets[static_cast<size_t>(m_presetIndex)];
    Qel::Trace(Qel::Sprintf("Window resolution %d of %d: %dx%d (%s aspect ratio)\n", m_presetIndex + 1, count,
                            preset.width, preset.height, preset.name));
    // In full screen the window keeps the desktop's size, and the new preset shows once full
    // screen is left.
    ApplyDisplayMode();
}

void WindowModes::SetPresetIndex(int index)
{
    // The index is used elsewhere as a subscript without a check, so it must be in range here.
    // Storing it does not resize anything until ApplyDisplayMode runs.
    QEL_ASSERT(index >= 0 && index < static_cast<int>(kWindowPresets.size()));
    m_presetIndex = index;
}
