#pragma once
// The monitors of the desktop and their display modes. Full screen is a desktop-sized window into
// which the back buffer is letterboxed, so "changing" a display's mode records the mode the program
// chose (its size becomes the back buffer's) and never reprograms the monitor.

#include "Host/Os/Geometry.h"

#include <string>
#include <vector>

namespace Host::Os {

struct DisplayMode {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 32;
    int refreshRate = 60; // Hz
    bool operator==(const DisplayMode&) const = default;
};

struct Display {
    std::string name;
    Rect bounds;               // desktop coordinates
    int widthMm = 0;           // physical size; 0 when unknown
    int heightMm = 0;
    std::vector<DisplayMode> modes;
    DisplayMode desktopMode;   // the mode the desktop runs in
};

// The displays in the host's order (the primary one first), or the injected list.
std::vector<Display> Displays();

// Replaces the host's list for tests until ClearInjectedDisplays; recorded modes are forgotten.
void InjectDisplays(std::vector<Display> displays);
void ClearInjectedDisplays();

// The display that holds the largest part of the rectangle, else the one whose centre is nearest;
// 0 when there are no displays.
int DisplayNearest(const Rect& area);

// Records the mode chosen for a display. False (nothing recorded) when the display does not exist
// or does not offer the mode.
bool ApplyDisplayMode(int display, const DisplayMode& mode);

// Forgets the recorded mode: the display reports its desktop mode again. False for a display that
// does not exist.
bool RestoreDisplayMode(int display);

// The recorded mode of a display, else its desktop mode; an empty mode for a display that does not
// exist.
DisplayMode CurrentDisplayMode(int display);

} // namespace Host::Os
