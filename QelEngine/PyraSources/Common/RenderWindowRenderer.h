#pragma once
// What the render window asks of the renderer: a render context for its window, the device that
// serves it, and resizing the main context after a display-mode change.

namespace Host::Os { class Window; }

namespace Qel {

class RenderContext;

class RenderWindowRenderer {
public:
    virtual ~RenderWindowRenderer() = default;

    virtual RenderContext* CreateRenderContext(Host::Os::Window* window, bool fullscreen) = 0;
    virtual void SetRenderContext(RenderContext* context) = 0;
    virtual int GetDeviceIndex(Host::Os::Window* window) = 0;
    virtual bool MoveContextToDevice(RenderContext* context) = 0;
    virtual void ResizeMainContext(int width, int height, bool fullscreen) = 0;
    // The longest side of a back buffer the device that draws takes; 0 when no device can tell.
    virtual int GetLargestBackBufferSide() { return 0; }

    // The renderer subsystem's own instance.
    static RenderWindowRenderer& Default();
};

} // namespace Qel
