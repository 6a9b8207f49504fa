#pragma once
// What a window surface presents into: a window of our own (an SDL window the device blits into)
// or a host that takes the finished pixels, such as an editor panel.

#include <cstdint>

namespace Host::Gpu {

struct Size {
    int width = 0;
    int height = 0;
};

class SurfaceHost {
public:
    virtual ~SurfaceHost() = default;

    // The drawing area in pixels.
    virtual Size ClientSize() const = 0;

    // The SDL window (SDL_Window*) to blit into, created with SDL_WINDOW_OPENGL after
    // PrepareWindowAttributes; null for hosts that take pixels.
    virtual void* NativeWindow() const { return nullptr; }

    // Whether the host takes presented frames as pixels (ShowFrame); frames presented into a
    // host that takes none and cannot be blitted into are not read back at all.
    virtual bool TakesFrames() const { return false; }

    // A presented frame for hosts that take them: width x height pixels 0xAARRGGBB, top row
    // first. The pixels are valid during the call only.
    virtual void ShowFrame(const uint32_t* /*pixels*/, int /*width*/, int /*height*/) {}
};

} // namespace Host::Gpu
