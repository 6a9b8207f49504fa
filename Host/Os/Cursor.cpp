/*
 * Keeps pointer images as plain pixels and turns them into SDL cursors on first use, so an image
 * can be made before or without a display. The free functions below act on the desktop pointer
 * itself and first make sure that SDL video is up.
 */
#include "Host/Os/Cursor.h"

#include "Host/Os/SdlVideo.h"

#include <SDL2/SDL.h>

#include <algorithm>

namespace Host::Os {

std::unique_ptr<Cursor> Cursor::FromArgb(const uint32_t* pixels, int width, int height, int hotX, int hotY)
{
    // Sides above 1024 are refused as well, which also bounds the copy below.
    if (!pixels || width <= 0 || height <= 0 || width > 1024 || height > 1024)
        return nullptr;
    std::unique_ptr<Cursor> cursor(new Cursor);
    cursor->m_width = width;
    cursor->m_height = height;
    // A click point of 40 in an image 32 wide becomes 31.
    cursor->m_hotX = std::clamp(hotX, 0, width - 1);
    cursor->m_hotY = std::clamp(hotY, 0, height - 1);
    cursor->m_pixels.assign(pixels, pixels + size_t(width) * size_t(height));
    return cursor;
}

std::unique_ptr<Cursor> Cursor::Blank()
{
    const std::vector<uint32_t> clear(16 * 16, 0u);
    return FromArgb(clear.data(), 16, 16, 0, 0);
}

Cursor::~Cursor()
{
    if (m_native)
        SDL_FreeCursor(m_native);
}

bool Cursor::Use() const
{
    // Creation is tried once per image; after a failure each later call returns false without
    // asking SDL again.
    if (!m_nativeTried) {
        m_nativeTried = true;
        if (Detail::EnsureVideo()) {
            // The surface borrows m_pixels without copying, and SDL does not write to it here. It
            // is needed just until the cursor is made.
            SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
                const_cast<uint32_t*>(m_pixels.data()), m_width, m_height, 32, m_width * 4, SDL_PIXELFORMAT_ARGB8888);
            if (surface) {
                m_native = SDL_CreateColorCursor(surface, m_hotX, m_hotY);
                SDL_FreeSurface(surface);
            }
        }
    }
    if (!m_native)
        return false;
    SDL_SetCursor(m_native);
    return true;
}

void ShowSystemCursor(bool show)
{
    if (Detail::EnsureVideo())
        SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

bool MoveSystemPointer(int dx, int dy)
{
    if (!Detail::EnsureVideo())
        return false;
    int x = 0;
    int y = 0;
    SDL_GetGlobalMouseState(&x, &y);
    // SDL reports a negative value where the video driver cannot warp the pointer.
    return SDL_WarpMouseGlobal(x + dx, y + dy) == 0;
}

bool GetSystemPointerPosition(int& x, int& y)
{
    x = 0;
    y = 0;
    if (!Detail::EnsureVideo())
        return false;
    SDL_GetGlobalMouseState(&x, &y);
    return true;
}

bool SetSystemPointerPosition(int x, int y)
{
    return Detail::EnsureVideo() && SDL_WarpMouseGlobal(x, y) == 0;
}

} // namespace Host::Os
