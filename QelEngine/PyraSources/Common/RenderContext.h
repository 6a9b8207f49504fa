#pragma once
// One window's drawing target, what it presents into, and device objects that must be given up
// before the device can be reset.

#include <cstdint>
#include <vector>

namespace Host::Os { class Window; }
namespace Host::Gpu { class SurfaceHost; }

namespace Qel {

// The window a render context presents into: a host window, or a host that takes the finished
// pixels (the editor's panels).
struct WindowHandle {
    Host::Os::Window* window = nullptr;
    Host::Gpu::SurfaceHost* host = nullptr;

    constexpr WindowHandle() = default;
    constexpr WindowHandle(Host::Os::Window* w) : window(w) {}
    constexpr WindowHandle(Host::Gpu::SurfaceHost* h) : host(h) {}
    constexpr bool operator==(const WindowHandle&) const = default;
};

class RenderContext {
public:
    RenderContext() = default;
    // Releases the context's device objects.
    virtual ~RenderContext() = default;
    RenderContext(const RenderContext&) = delete;
    RenderContext& operator=(const RenderContext&) = delete;

    virtual bool HasBackBuffer() const = 0;
    // Switches between windowed and full-screen presentation and acquires the buffers again.
    virtual void SetFullscreen(bool fullscreen) = 0;
    // The back buffer's pixels, 0xAARRGGBB, rows top to bottom, with its width and height.
    virtual std::vector<uint32_t> CaptureBackBuffer(int& width, int& height) = 0;
    // Makes the back buffer the device's render target.
    virtual void MakeCurrent() = 0;
    virtual bool BeginRenderFrame() = 0;
    // Ends drawing and presents; false when the device is lost.
    virtual bool EndRenderFrame() = 0;
    virtual void ReleaseBuffers() = 0;
};

class DiscardableResource {
public:
    virtual ~DiscardableResource() = default;
    // Gives up the device object so that the device can be reset; it is made again on next use.
    virtual void Discard() = 0;
};

} // namespace Qel
