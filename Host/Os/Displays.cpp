/*
 * Lists the displays and keeps track of the mode chosen for each. The list comes from SDL afresh
 * at each call, unless an injected one replaces it. Applying a mode checks it against the list and
 * records it under the display's index, with no SDL call to switch the screen; CurrentDisplayMode
 * then reports the recorded mode, or the desktop's when there is none. The state is shared by the
 * whole process and has no lock.
 */
#include "Host/Os/Displays.h"

#include "Host/Os/SdlVideo.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

namespace Host::Os {

namespace {

struct DisplayState {
    // Optional, so that an injected empty list means no displays rather than a return to SDL's.
    std::optional<std::vector<Display>> injected;
    std::map<int, DisplayMode> recorded;
};

DisplayState& State()
{
    static DisplayState state;
    return state;
}

DisplayMode FromSdl(const SDL_DisplayMode& m)
{
    DisplayMode mode;
    mode.width = m.w;
    mode.height = m.h;
    mode.bitsPerPixel = static_cast<int>(SDL_BITSPERPIXEL(m.format));
    // A format with 24 colour bits in 4 bytes is thus reported as 32.
    if (mode.bitsPerPixel == 24 && SDL_BYTESPERPIXEL(m.format) == 4)
        mode.bitsPerPixel = 32; // 8 bits of padding count, as the desktop reports them
    if (mode.bitsPerPixel == 0)
        mode.bitsPerPixel = 32;
    // SDL gives 0 for an unspecified rate; 60 stands in for it.
    mode.refreshRate = m.refresh_rate > 0 ? m.refresh_rate : 60;
    return mode;
}

std::vector<Display> SystemDisplays()
{
    std::vector<Display> displays;
    if (!Detail::EnsureVideo())
        return displays;
    const int count = SDL_GetNumVideoDisplays();
    for (int d = 0; d < count; ++d) {
        Display display;
        const char* name = SDL_GetDisplayName(d);
        display.name = name ? name : "";
        SDL_Rect r{};
        SDL_GetDisplayBounds(d, &r);
        display.bounds = {r.x, r.y, r.w, r.h};
        float ddpi = 0, hdpi = 0, vdpi = 0;
        // The size in millimetres is set just when SDL knows the density. For example, 1920 pixels
        // at 96 per inch are 20 inches, or 508 mm.
        if (SDL_GetDisplayDPI(d, &ddpi, &hdpi, &vdpi) == 0 && hdpi > 0 && vdpi > 0) {
            display.widthMm = static_cast<int>(std::lround(r.w / hdpi * 25.4));
            display.heightMm = static_cast<int>(std::lround(r.h / vdpi * 25.4));
        }
        SDL_DisplayMode desktop{};
        if (SDL_GetDesktopDisplayMode(d, &desktop) == 0 && desktop.w > 0 && desktop.h > 0)
            display.desktopMode = FromSdl(desktop);
        else
            display.desktopMode = {r.w, r.h, 32, 60};
        const int modes = SDL_GetNumDisplayModes(d);
        for (int i = 0; i < modes; ++i) {
            SDL_DisplayMode m{};
            if (SDL_GetDisplayMode(d, i, &m) != 0 || m.w <= 0 || m.h <= 0)
                continue; // some drivers list placeholder modes without a size
            display.modes.push_back(FromSdl(m));
        }
        // Leaves at least one mode in the list, so that ApplyDisplayMode can accept the desktop's.
        if (display.modes.empty())
            display.modes.push_back(display.desktopMode);
        displays.push_back(std::move(display));
    }
    return displays;
}

// The shared area in pixels, computed in 64 bits. Rectangles that merely touch have a width or
// height of 0 and count as apart.
int64_t Overlap(const Rect& a, const Rect& b)
{
    const int64_t w = std::min(a.Right(), b.Right()) - std::max(a.x, b.x);
    const int64_t h = std::min(a.Bottom(), b.Bottom()) - std::max(a.y, b.y);
    return (w > 0 && h > 0) ? w * h : 0;
}

} // namespace

std::vector<Display> Displays()
{
    DisplayState& s = State();
    return s.injected ? *s.injected : SystemDisplays();
}

void InjectDisplays(std::vector<Display> displays)
{
    State().injected = std::move(displays);
    // Recorded modes are keyed by index, which may mean another display in the new list.
    State().recorded.clear();
}

void ClearInjectedDisplays()
{
    State().injected.reset();
    State().recorded.clear();
}

// The largest overlap wins, and the lower index on a tie. With no overlap, the display closest to
// the area's centre is taken. An empty list gives 0, an index the mode functions below then
// refuse.
int DisplayNearest(const Rect& area)
{
    const std::vector<Display> displays = Displays();
    int best = 0;
    int64_t bestOverlap = 0;
    for (size_t i = 0; i < displays.size(); ++i) {
        const int64_t o = Overlap(area, displays[i].bounds);
        if (o > bestOverlap) {
            bestOverlap = o;
            best = static_cast<int>(i);
        }
    }
    if (bestOverlap > 0)
        return best;
    const int64_t cx = area.x + area.width / 2, cy = area.y + area.height / 2;
    int64_t bestDistance = -1;
    for (size_t i = 0; i < displays.size(); ++i) {
        const Rect& b = displays[i].bounds;
        // The distance to the nearest edge, or 0 when the centre lies within the display's span.
        // For a span of 0 to 1920, a centre at 2000 gives 80.
        const int64_t dx = std::max<int64_t>({b.x - cx, 0, cx - b.Right()});
        const int64_t dy = std::max<int64_t>({b.y - cy, 0, cy - b.Bottom()});
        const int64_t d = dx * dx + dy * dy;
        // A negative bestDistance means none has been measured yet, so the first display is taken.
        if (bestDistance < 0 || d < bestDistance) {
            bestDistance = d;
            best = static_cast<int>(i);
        }
    }
    return best;
}

bool ApplyDisplayMode(int display, const DisplayMode& mode)
{
    const std::vector<Display> displays = Displays();
    if (display < 0 || display >= static_cast<int>(displays.size()))
        return false;
    const auto& modes = displays[display].modes;
    // The mode must equal a listed one; there is no search for the closest.
    if (std::find(modes.begin(), modes.end(), mode) == modes.end())
        return false;
    State().recorded[display] = mode;
    return true;
}

bool RestoreDisplayMode(int display)
{
    const std::vector<Display> displays = Displays();
    if (display < 0 || display >= static_cast<int>(displays.size()))
        return false;
    // Succeeds too when nothing was recorded, as erasing a missing key does nothing.
    State().recorded.erase(display);
    return true;
}

DisplayMode CurrentDisplayMode(int display)
{
    const std::vector<Display> displays = Displays();
    // An index out of range gives a mode of all zeros, which callers can tell by its zero width.
    if (display < 0 || display >= static_cast<int>(displays.size()))
        return {0, 0, 0, 0};
    auto it = State().recorded.find(display);
    return it != State().recorded.end() ? it->second : displays[display].desktopMode;
}

} // namespace Host::Os
