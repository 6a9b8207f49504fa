#pragma once
// The game's window: three window sizes to cycle through, full screen at the desktop's size, and
// the logical screen of 1024 x 768 fitted into whatever the window is, whether the game sized it or
// the window system did.

#include "QelEngine/Common/Aabb2.h"
#include "QelEngine/Common/Vector2.h"

#include <array>
#include <optional>

struct WindowPreset {
    const char* name;
    int width;
    int height;
};

inline constexpr std::array<WindowPreset, 3> kWindowPresets = {{
    {"4:3", 1024, 768},
    {"16:9", 1366, 768},
    {"5:4", 1280, 1024},
}};

// Screens and the heads-up display are laid out in this many logical units.
inline constexpr float kLogicalScreenWidth = 1024.0f;
inline constexpr float kLogicalScreenHeight = 768.0f;

// The logical area a window of that size shows: the whole logical screen at the largest uniform
// scale, centred, and the leftover bands showing what lies beyond it. Nothing for a window
// without area (minimised).
std::optional<Qel::Aabb2> LetterboxView(int width, int height);

// The widest and the tallest window shapes (width over height) the screens are drawn for: a full
// screen takes the desktop's shape, and no desktop is wider than 32:9 or taller than 9:16.
inline constexpr int kWidestWindowShape[2] = {4, 1};
inline constexpr int kTallestWindowShape[2] = {1, 2};
// The logical area that the views of both, and so of every shape between them, lie in: the
// screens' backdrops, fades and veils reach over it.
Qel::Aabb2 LargestView();
// The widest and the tallest desktop shapes: a window that the window system makes wider or
// taller still is drawn at the nearest of them, well inside the largest view.
inline constexpr int kWidestDesktopShape[2] = {32, 9};
inline constexpr int kTallestDesktopShape[2] = {9, 16};
// The size the game draws at in a window of that size: the window's own, but for a window wider
// than the widest desktop shape or taller than the tallest, which draws at that shape, as tall or
// as wide as the window, letterboxed into it.
Qel::IntVector2 DrawingSizeFor(int width, int height);

class WindowModes {
public:
    // Full screen at the desktop's size, else the current preset's size; then the view follows
    // the window the system gave. A window of another size than asked for means full screen was
    // refused: the game is windowed from then on (logged).
    void ApplyDisplayMode();
    // Once a frame: a window that the window system has given another size than the last one
    // fitted (a tiling window manager, a maximise, the user's drag) is drawn at its new size (at
    // the largest of its shape the graphics device takes, when that is smaller) and the view
    // fitted to the size drawn, as for a size the game chose. Nothing in full screen.
    void FollowWindow();
    // Going full screen asks for the desktop's size again first.
    void ToggleFullscreen();
    // The next preset that fits the desktop as it is now, after the last the first; logged (the
    // game's log: standard error and the on-screen log), and so is a desktop that leaves no other.
    // In full screen only the window changes size later.
    void CycleWindowResolution();
    // Whether the preset's window fits the desktop: no larger either way (one as wide or as tall
    // as the desktop goes without its frame, the render window's rule). The first, smallest preset
    // is always offered; an unknown desktop takes every preset.
    bool FitsDesktop(int index) const;
    // Sets the application's view rectangle for a window of that size; a window without area
    // keeps the last one.
    static void ComputeLetterbox(int width, int height);

    bool IsFullscreen() const { return m_fullscreen; }
    void SetFullscreen(bool fullscreen) { m_fullscreen = fullscreen; }
    int GetPresetIndex() const { return m_presetIndex; }
    void SetPresetIndex(int index);
    const Qel::IntVector2& GetDesktopSize() const { return m_desktopSize; }
    void SetDesktopSize(const Qel::IntVector2& size) { m_desktopSize = size; }

private:
    int m_presetIndex = 0;
    bool m_fullscreen = false;
    Qel::IntVector2 m_desktopSize;
    // The window's drawing area the view was last fitted to; none yet.
    Qel::IntVector2 m_fittedArea;
};
