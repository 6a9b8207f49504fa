/*
 * Opens and owns an OpenGL context of version 3.3 or later, either through EGL with no window at
 * all or on an SDL window, behind the GlContext interface. A factory builds the object, and its
 * Open does the fallible work step by step; on failure the factory returns null with the reason in
 * the error string, and the destructor undoes whatever steps had succeeded. A successful Open
 * leaves the context current on the calling thread. Window frames come in pairs: a
 * BeginWindowFrame that returned true, the drawing, then EndWindowFrame.
 */
#include "Host/Gpu/GlContext.h"

#include "Host/Os/SystemAllocation.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <SDL2/SDL.h>

#include <cstring>

namespace Host::Gpu {

namespace {

// Marks the calls into the driver (and the window system's GL layer that loads it): what it
// allocates through operator new is its own.
using DriverCalls = Os::SystemAllocationScope;

// Name and value pairs; EGL reads on until it meets EGL_NONE, so that entry stays last.
constexpr EGLint ContextAttributes[] = {
    EGL_CONTEXT_MAJOR_VERSION, 3,
    EGL_CONTEXT_MINOR_VERSION, 3,
    EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
    EGL_NONE,
};

// Finds a whole name in a space-separated list. A plain strstr is not enough: "EGL_EXT_foo" would
// also be found inside "EGL_EXT_foo_bar", where the character after the match is '_' and the
// search goes on. A null list holds nothing.
bool HasExtension(const char* list, const char* name)
{
    if (!list)
        return false;
    size_t length = std::strlen(name);
    for (const char* p = std::strstr(list, name); p; p = std::strstr(p + 1, name)) {
        // The comparison with the list's start comes first, so that p[-1] is not read before the
        // string.
        bool starts = p == list || p[-1] == ' ';
        bool ends = p[length] == ' ' || p[length] == '\0';
        if (starts && ends)
            return true;
    }
    return false;
}

class EglContext final : public GlContext {
public:
    bool Open(std::string& error)
    {
        const DriverCalls driver;
        // Asked without a display, EGL lists its client extensions, or returns null where it
        // cannot; HasExtension takes null as an empty list.
        const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
        if (!HasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) {
            error = "EGL has no surfaceless platform";
            return false;
        }
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (!getPlatformDisplay) {
            error = "eglGetPlatformDisplayEXT is missing";
            return false;
        }
        m_display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        EGLint major = 0, minor = 0;
        if (m_display == EGL_NO_DISPLAY || !eglInitialize(m_display, &major, &minor)) {
            error = "eglInitialize failed";
            // Tells the destructor that there is nothing to undo. The later failures keep the
            // display, so there the destructor still runs its cleanup.
            m_display = EGL_NO_DISPLAY;
            return false;
        }
        // EGL's current API starts as OpenGL ES and is per thread: without this call
        // eglCreateContext would not make a desktop context.
        if (!eglBindAPI(EGL_OPENGL_API)) {
            error = "EGL has no desktop OpenGL";
            return false;
        }
        // No config is needed, as the context is never bound to an EGL surface; drawing goes to
        // framebuffer objects.
        m_context = eglCreateContext(m_display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, ContextAttributes);
        if (m_context == EGL_NO_CONTEXT) {
            error = "no OpenGL 3.3 core context";
            return false;
        }
        if (!eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_context)) {
            error = "eglMakeCurrent failed";
            return false;
        }
        return true;
    }

    ~EglContext() override
    {
        if (m_display == EGL_NO_DISPLAY)
            return;
        const DriverCalls driver;
        // A context destroyed while current lives on until it is let go, so it is released first.
        Release();
        if (m_context != EGL_NO_CONTEXT)
            eglDestroyContext(m_display, m_context);
        // The display stays initialised until the process ends: terminating it would unload the
        // driver, which cannot give back what its threads hold, and the next device would load
        // it again.
        eglReleaseThread();
    }

    bool IsHeadless() const override { return true; }
    bool MakeCurrent() override
    {
        const DriverCalls driver;
        return eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_context);
    }
    void Release() override
    {
        const DriverCalls driver;
        eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }

    bool CanPresentToWindows() const override { return false; }
    bool BeginWindowFrame(void*, int&, int&) override { return false; }
    void EndWindowFrame(void*) override {}

private:
    EGLDisplay m_display = EGL_NO_DISPLAY;
    EGLContext m_context = EGL_NO_CONTEXT;
};

class SdlContext final : public GlContext {
public:
    bool Open(SDL_Window* window, std::string& error)
    {
        const DriverCalls driver;
        // A reference on the GL library that is never given back: it stays loaded even when the
        // window goes first, and unloading the driver would lose what its threads hold (as with
        // the EGL display above).
        if (SDL_GL_LoadLibrary(nullptr) != 0) {
            error = SDL_GetError();
            return false;
        }
        // Kept before the context is made, since the destructor's Release needs the window as soon
        // as m_context is set.
        m_window = window;
        m_context = SDL_GL_CreateContext(window);
        if (!m_context) {
            error = SDL_GetError();
            return false;
        }
        int major = 0, minor = 0;
        SDL_GL_GetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, &major);
        SDL_GL_GetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, &minor);
        // Folds the version into one number: 3.3 gives 33 and 4.0 gives 40, which pass, while 3.2
        // gives 32 and is refused. The context already made is deleted by the destructor.
        if (major * 10 + minor < 33) {
            error = "no OpenGL 3.3 core context";
            return false;
        }
        // Swaps do not wait for the display's refresh, so presenting does not hold the caller to
        // its rate.
        SDL_GL_SetSwapInterval(0);
        return true;
    }

    ~SdlContext() override
    {
        if (m_context) {
            const DriverCalls driver;
            Release();
            SDL_GL_DeleteContext(m_context);
        }
    }

    bool IsHeadless() const override { return false; }
    bool MakeCurrent() override
    {
        const DriverCalls driver;
        return SDL_GL_MakeCurrent(m_window, m_context) == 0;
    }
    void Release() override
    {
        const DriverCalls driver;
        SDL_GL_MakeCurrent(m_window, nullptr);
    }

    bool CanPresentToWindows() const override { return true; }

    bool BeginWindowFrame(void* sdlWindow, int& width, int& height) override
    {
        auto* window = static_cast<SDL_Window*>(sdlWindow);
        const DriverCalls driver;
        // The one context is moved to the window to be shown, which may differ from the one it was
        // opened on; framebuffer 0 then means that window's.
        if (SDL_GL_MakeCurrent(window, m_context) != 0)
            return false;
        SDL_GL_GetDrawableSize(window, &width, &height);
        // A window without area has nothing to draw into, so the caller skips the frame.
        return width > 0 && height > 0;
    }

    void EndWindowFrame(void* sdlWindow) override
    {
        auto* window = static_cast<SDL_Window*>(sdlWindow);
        const DriverCalls driver;
        SDL_GL_SwapWindow(window);
        // After a frame in another window the context returns to its own, so that it does not stay
        // bound to a window that may close sooner.
        if (window != m_window)
            SDL_GL_MakeCurrent(m_window, m_context);
    }

private:
    // Borrowed: the window is never destroyed here.
    SDL_Window* m_window = nullptr;
    SDL_GLContext m_context = nullptr;
};

} // namespace

std::unique_ptr<GlContext> GlContext::OpenHeadless(std::string& error)
{
    auto context = std::make_unique<EglContext>();
    if (!context->Open(error))
        return nullptr;
    return context;
}

std::unique_ptr<GlContext> GlContext::OpenForWindow(void* sdlWindow, std::string& error)
{
    auto context = std::make_unique<SdlContext>();
    if (!context->Open(static_cast<SDL_Window*>(sdlWindow), error))
        return nullptr;
    return context;
}

} // namespace Host::Gpu
