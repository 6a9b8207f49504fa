#pragma once
// Pointer images: made from 32-bit ARGB pixels, or blank to hide the system pointer.

#include <cstdint>
#include <memory>
#include <vector>

struct SDL_Cursor;

namespace Host::Os {

class Cursor {
public:
    // From width x height pixels, 0xAARRGGBB, top row first; the click point is clamped into the
    // image. Null for an empty or missing image.
    static std::unique_ptr<Cursor> FromArgb(const uint32_t* pixels, int width, int height, int hotX, int hotY);
    // A fully transparent 16 x 16 pointer.
    static std::unique_ptr<Cursor> Blank();
    ~Cursor();
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int HotX() const { return m_hotX; }
    int HotY() const { return m_hotY; }
    const std::vector<uint32_t>& Pixels() const { return m_pixels; }

    // Makes this the system pointer's image. False when the host cannot show pointer images
    // (no display); the image is still kept.
    bool Use() const;

private:
    Cursor() = default;
    int m_width = 0;
    int m_height = 0;
    int m_hotX = 0;
    int m_hotY = 0;
    std::vector<uint32_t> m_pixels;
    mutable SDL_Cursor* m_native = nullptr;
    mutable bool m_nativeTried = false;
};

// Shows or hides the system pointer altogether.
void ShowSystemCursor(bool show);

// Moves the system pointer by whole pixels on the desktop. False when the host cannot place it
// (no display, or a video driver without a desktop pointer).
bool MoveSystemPointer(int dx, int dy);

// Where the system pointer is on the desktop, and putting it there. False (and (0, 0)) when the
// host has no desktop pointer.
bool GetSystemPointerPosition(int& x, int& y);
bool SetSystemPointerPosition(int x, int y);

} // namespace Host::Os
