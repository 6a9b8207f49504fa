#include "Host/Os/Window.h"

#include "Host/Os/Displays.h"
#include "Host/Os/SdlVideo.h"
#include "Host/Os/SystemAllocation.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace Host::Os {

namespace {

// The SDL window's data entry that leads back to its Window: SDL keeps the link, so it holds for
// as long as both exist, whatever the order of the exit-time destruction of statics.
constexpr const char* OwnerKey = "Host::Os::Window";

// How long the system may take to give a window the area asked for before it counts as refused.
constexpr uint64_t PlacementGrantMs = 500;

// The area the display server really gave the window, where SDL can be asked past its own
// records: on X11 it reports the size it asked for, even when no window manager is there to grant
// full screen. False where only SDL's records are known.
bool SystemPlacement(SDL_Window* window, Rect& area)
{
#if defined(HOST_WITH_X11) && defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
        ::Display* display = info.info.x11.display;
        XWindowAttributes attributes;
        XSync(display, False);
        ::Window child = 0;
        int x = 0, y = 0;
        if (XGetWindowAttributes(display, info.info.x11.window, &attributes) &&
            XTranslateCoordinates(display, info.info.x11.window, attributes.root, 0, 0, &x, &y, &child)) {
            area = {x, y, attributes.width, attributes.height};
            return true;
        }
    }
#else
    (void)window;
    (void)area;
#endif
    return false;
}

} // namespace

bool StartVideo(std::string* error)
{
    return Detail::EnsureVideo(error);
}

std::unique_ptr<Window> Window::Create(const WindowOptions& options, std::string* error)
{
    if (!Detail::EnsureVideo(error))
        return nullptr;
    const Rect& c = options.client;
    if (c.width <= 0 || c.height <= 0) {
        if (error)
            *error = "window size must be positive";
        return nullptr;
    }
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI;
    if (!options.framed)
        flags |= SDL_WINDOW_BORDERLESS;
    // The graphics layer presents into the window through OpenGL; without GL support the window still
    // serves input and placement. Making a GL window loads the GL driver: what the driver allocates
    // through operator new is its own.
    SDL_Window* native = nullptr;
    {
        const SystemAllocationScope driver;
        native = SDL_CreateWindow(options.title.c_str(), c.x, c.y, c.width, c.height, flags | SDL_WINDOW_OPENGL);
        if (native) {
            // The first GL window takes a reference on the GL library that is never given back, so
            // the driver it loaded stays for the process even when every window is gone: unloading
            // it would lose what the driver holds.
            static const bool keepGlLibrary = SDL_GL_LoadLibrary(nullptr) == 0;
            (void)keepGlLibrary;
        } else {
            native = SDL_CreateWindow(options.title.c_str(), c.x, c.y, c.width, c.height, flags);
        }
    }
    if (!native) {
        if (error)
            *error = SDL_GetError();
        return nullptr;
    }
    std::unique_ptr<Window> window(new Window(native));
    window->m_framed = options.framed;
    window->m_windowed = c;
    window->m_backWidth = c.width;
    window->m_backHeight = c.height;
    window->m_pointerX = c.width / 2;
    window->m_pointerY = c.height / 2;
    if (options.visible)
        window->Show();
    return window;
}

Window::Window(SDL_Window* window) : m_window(window), m_id(SDL_GetWindowID(window))
{
    SDL_SetWindowData(m_window, OwnerKey, this);
}

Window::~Window()
{
    SDL_SetWindowData(m_window, OwnerKey, nullptr);
    if (m_confined)
        SDL_SetWindowGrab(m_window, SDL_FALSE);
    const SystemAllocationScope driver;
    SDL_DestroyWindow(m_window);
}

Window* Window::FromId(uint32_t id)
{
    SDL_Window* native = SDL_GetWindowFromID(id);
    return native ? static_cast<Window*>(SDL_GetWindowData(native, OwnerKey)) : nullptr;
}

void Window::SetTitle(const std::string& title)
{
    SDL_SetWindowTitle(m_window, title.c_str());
}

Rect Window::ClientRect() const
{
    return m_fullscreen ? m_screen : m_windowed;
}

void Window::SetClientRect(const Rect& client)
{
    if (m_fullscreen || client.width <= 0 || client.height <= 0)
        return;
    m_windowed = client;
    SDL_SetWindowSize(m_window, client.width, client.height);
    SDL_SetWindowPosition(m_window, client.x, client.y);
}

void Window::SetPosition(int x, int y)
{
    if (m_fullscreen)
        return;
    m_windowed.x = x;
    m_windowed.y = y;
    SDL_SetWindowPosition(m_window, x, y);
}

void Window::FrameBorders(int& left, int& top, int& right, int& bottom) const
{
    left = top = right = bottom = 0;
    if (!m_framed || m_fullscreen)
        return;
    if (SDL_GetWindowBordersSize(m_window, &top, &left, &bottom, &right) != 0)
        left = top = right = bottom = 0;
}

void Window::SetFramed(bool framed)
{
    m_framed = framed;
    if (!m_fullscreen)
        SDL_SetWindowBordered(m_window, framed ? SDL_TRUE : SDL_FALSE);
}

bool Window::SystemArea(Rect& area) const
{
    return m_placementProbe ? m_placementProbe(m_window, area) : SystemPlacement(m_window, area);
}

bool Window::AwaitsArea(const Rect& wanted) const
{
    const uint64_t until = SDL_GetTicks64() + PlacementGrantMs;
    Rect area;
    for (;;) {
        if (!SystemArea(area) || area == wanted)
            return true;
        if (SDL_GetTicks64() >= until)
            return false;
        SDL_Delay(10);
        SDL_PumpEvents();
    }
}

bool Window::SetFullscreen(bool fullscreen)
{
    if (fullscreen == m_fullscreen)
        return true;
    if (fullscreen) {
        const std::vector<Display> displays = Displays();
        const int index = DisplayIndex();
        if (SDL_SetWindowFullscreen(m_window, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
            return false;
        const Rect screen = index < static_cast<int>(displays.size()) ? displays[index].bounds : m_windowed;
        // A window manager grants full screen by giving the window the display. Where none answers
        // (none runs), the window covers the display itself: frameless, at its origin, its size.
        if (!AwaitsArea(screen)) {
            SDL_SetWindowFullscreen(m_window, 0);
            SDL_SetWindowBordered(m_window, SDL_FALSE);
            SDL_SetWindowPosition(m_window, screen.x, screen.y);
            SDL_SetWindowSize(m_window, screen.width, screen.height);
            if (!AwaitsArea(screen)) {
                // Refused both ways: the window stays as it was.
                SDL_SetWindowBordered(m_window, m_framed ? SDL_TRUE : SDL_FALSE);
                SDL_SetWindowSize(m_window, m_windowed.width, m_windowed.height);
                SDL_SetWindowPosition(m_window, m_windowed.x, m_windowed.y);
                return false;
            }
        }
        m_screen = screen;
        m_fullscreen = true;
        return true;
    }
    if (SDL_SetWindowFullscreen(m_window, 0) != 0)
        return false;
    m_fullscreen = false;
    SDL_SetWindowBordered(m_window, m_framed ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowSize(m_window, m_windowed.width, m_windowed.height);
    SDL_SetWindowPosition(m_window, m_windowed.x, m_windowed.y);
    return true;
}

void Window::Show()
{
    SDL_ShowWindow(m_window);
    m_visible = true;
}

void Window::Hide()
{
    SDL_HideWindow(m_window);
    m_visible = false;
    m_active = false;
}

void Window::Activate()
{
    if (!m_visible)
        return;
    SDL_RaiseWindow(m_window);
    m_active = true;
}

int Window::DisplayIndex() const
{
    return DisplayNearest(m_fullscreen ? m_windowed : ClientRect());
}

void Window::SetBackBufferSize(int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    m_backWidth = width;
    m_backHeight = height;
    m_pointerX = std::clamp(m_pointerX, 0, width - 1);
    m_pointerY = std::clamp(m_pointerY, 0, height - 1);
}

void Window::DrawableSize(int& width, int& height) const
{
    // Device pixels per window unit, as the host reports them (above 1 on high-density screens).
    int pw = 0, ph = 0, w = 0, h = 0;
    SDL_GetWindowSizeInPixels(m_window, &pw, &ph);
    SDL_GetWindowSize(m_window, &w, &h);
    const Rect client = ClientRect();
    width = (w > 0 && pw > 0) ? static_cast<int>(int64_t(client.width) * pw / w) : client.width;
    height = (h > 0 && ph > 0) ? static_cast<int>(int64_t(client.height) * ph / h) : client.height;
}

Rect Window::PresentRect() const
{
    int w = 0, h = 0;
    DrawableSize(w, h);
    return Letterbox(m_backWidth, m_backHeight, w, h);
}

void Window::WindowToBackBuffer(int x, int y, int& outX, int& outY) const
{
    const Rect client = ClientRect();
    const int w = client.width, h = client.height;
    TargetToSource(Letterbox(m_backWidth, m_backHeight, w, h), m_backWidth, m_backHeight, x, y, outX, outY);
}

void Window::PointerPosition(int& x, int& y) const
{
    x = m_pointerX;
    y = m_pointerY;
}

void Window::NotePointer(int windowX, int windowY)
{
    WindowToBackBuffer(windowX, windowY, m_pointerX, m_pointerY);
}

void Window::NoteMoved(int x, int y)
{
    if (!m_fullscreen) {
        m_windowed.x = x;
        m_windowed.y = y;
    }
}

void Window::NoteResized(int width, int height)
{
    if (!m_fullscreen && width > 0 && height > 0) {
        m_windowed.width = width;
        m_windowed.height = height;
    }
}

void Window::ConfineCursor(bool confine)
{
    if (confine == m_confined)
        return;
    SDL_SetWindowGrab(m_window, confine ? SDL_TRUE : SDL_FALSE);
    m_confined = confine;
}

} // namespace Host::Os
