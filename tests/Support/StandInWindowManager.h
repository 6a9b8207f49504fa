#pragma once
// Stands in for the system's side of a window's placement (a window manager and its display
// server) through the window's placement probe: it answers a full-screen request with the display,
// a move or resize the program makes itself with that area, each after a lag, or not at all.

#include "Host/Os/Geometry.h"
#include "Host/Os/Window.h"

#include <SDL2/SDL.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace QelTest {

struct StandInWindowManager {
    Host::Os::Rect screen;         // what a granted full screen covers
    bool grantsFullScreen = true;  // false: nobody answers the request (no window manager runs)
    bool followsPlacement = true;  // false: the window keeps its area whatever the program asks
    uint64_t lagMs = 0;            // how long the system takes to carry out what was asked

    // Puts the stand-in in charge of the window's placement, starting from the area it has.
    void Manage(Host::Os::Window& window) const;
};

namespace Detail {

// What the stand-in has done with one window, in order.
class PlacementRecord {
public:
    PlacementRecord(const StandInWindowManager& manager, const Host::Os::Rect& start) : m_manager(manager)
    {
        m_steps.push_back({0, start});
    }

    bool Report(SDL_Window* native, Host::Os::Rect& area)
    {
        const uint64_t now = SDL_GetTicks64();
        const Host::Os::Rect asked = Asked(native);
        if (asked != m_steps.back().area)
            m_steps.push_back({now + m_manager.lagMs, asked});
        for (const Step& step : m_steps)
            if (step.at <= now)
                area = step.area;
        return true;
    }

private:
    struct Step {
        uint64_t at;
        Host::Os::Rect area;
    };

    // What the program's latest requests, once carried out, give the window.
    Host::Os::Rect Asked(SDL_Window* native) const
    {
        if (SDL_GetWindowFlags(native) & SDL_WINDOW_FULLSCREEN)
            return m_manager.grantsFullScreen ? m_manager.screen : m_steps.back().area;
        if (!m_manager.followsPlacement)
            return m_steps.front().area;
        Host::Os::Rect area;
        SDL_GetWindowPosition(native, &area.x, &area.y);
        SDL_GetWindowSize(native, &area.width, &area.height);
        return area;
    }

    StandInWindowManager m_manager;
    std::vector<Step> m_steps;
};

} // namespace Detail

inline void StandInWindowManager::Manage(Host::Os::Window& window) const
{
    auto record = std::make_shared<Detail::PlacementRecord>(*this, window.ClientRect());
    window.SetPlacementProbe([record](SDL_Window* native, Host::Os::Rect& area) { return record->Report(native, area); });
}

} // namespace QelTest
