#pragma once
// The process's one OpenGL 3.3 core context: headless (EGL surfaceless) or on an SDL window.

#include <memory>
#include <string>

namespace Host::Gpu {

class GlContext {
public:
    static std::unique_ptr<GlContext> OpenHeadless(std::string& error);
    static std::unique_ptr<GlContext> OpenForWindow(void* sdlWindow, std::string& error);
    virtual ~GlContext() = default;

    // Whether the context belongs to no window, so that a later device may take it over.
    virtual bool IsHeadless() const = 0;
    // Makes the context current on the calling thread again, or lets go of it.
    virtual bool MakeCurrent() = 0;
    virtual void Release() = 0;

    // Whether frames can be blitted into SDL windows.
    virtual bool CanPresentToWindows() const = 0;
    // Makes the window's framebuffer the default one and gives its size in pixels.
    virtual bool BeginWindowFrame(void* sdlWindow, int& width, int& height) = 0;
    // Shows the window's framebuffer.
    virtual void EndWindowFrame(void* sdlWindow) = 0;
};

} // namespace Host::Gpu
