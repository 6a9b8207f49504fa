#pragma once
// A top-level window of the host: placement, frame, activation, full screen on the desktop, and the
// back buffer letterboxed into it.

#include "Host/Os/Geometry.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

struct SDL_Window;

namespace Host::Os {

// Starts the host's video services (done by every window operation that needs them). Settings
// that must be made before a window exists, such as those of the graphics layer, need them started.
bool StartVideo(std::string* error = nullptr);

struct WindowOptions {
    std::string title;
    Rect client{0, 0, 640, 480}; // desktop coordinates of the drawing area
    bool framed = true;          // title bar and border
    bool visible = true;
};

class Window {
public:
    // Null, with the reason in *error, when the window cannot be made.
    static std::unique_ptr<Window> Create(const WindowOptions& options, std::string* error = nullptr);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // The window with that identifier (events carry it), or null.
    static Window* FromId(uint32_t id);

    uint32_t Id() const { return m_id; }
    SDL_Window* Native() const { return m_window; }

    void SetTitle(const std::string& title);

    // The drawing area in desktop coordinates.
    Rect ClientRect() const;
    // Moves and sizes the drawing area (ignored while full screen).
    void SetClientRect(const Rect& client);
    void SetPosition(int x, int y);

    // Thickness of the frame around the drawing area; zeros when frameless or unknown.
    void FrameBorders(int& left, int& top, int& right, int& bottom) const;
    bool IsFramed() const { return m_framed; }
    void SetFramed(bool framed);

    // Full screen: frameless and covering the whole display it is on. Judged by the area the window
    // reaches: a window manager grants the request, and where none answers it (none runs) the
    // window covers the display itself. False when it was refused both ways; the window is then
    // as it was.
    bool SetFullscreen(bool fullscreen);
    bool IsFullscreen() const { return m_fullscreen; }

    void Show();
    void Hide();
    bool IsVisible() const { return m_visible; }
    // Brings the window to the front and gives it the keyboard.
    void Activate();
    // True while the window has the keyboard, as the event pump last reported.
    bool IsActive() const { return m_active; }

    // The display that holds most of the window.
    int DisplayIndex() const;

    // The size of the image the program draws; it is scaled into the window keeping its aspect.
    void SetBackBufferSize(int width, int height);
    int BackBufferWidth() const { return m_backWidth; }
    int BackBufferHeight() const { return m_backHeight; }
    // Size of the drawing area in device pixels, and where the back buffer goes in it (top-left origin).
    void DrawableSize(int& width, int& height) const;
    Rect PresentRect() const;
    // Maps window coordinates into back-buffer pixels.
    void WindowToBackBuffer(int x, int y, int& outX, int& outY) const;

    // The pointer position in back-buffer pixels, as the event pump last saw it.
    void PointerPosition(int& x, int& y) const;
    // Confines the system pointer to the window (or releases it).
    void ConfineCursor(bool confine);
    bool IsCursorConfined() const { return m_confined; }

    // The window's area on the desktop as the system itself has it, which may differ from what SDL
    // asked for; false where only SDL's records are known. The host asks the display server; a
    // probe set here answers instead (tests stand in for a window manager with one).
    using PlacementProbe = std::function<bool(SDL_Window* window, Rect& area)>;
    void SetPlacementProbe(PlacementProbe probe) { m_placementProbe = std::move(probe); }

    // Used by the event pump.
    void NotePointer(int windowX, int windowY);
    void NoteActive(bool active) { m_active = active; }
    void NoteMoved(int x, int y);
    void NoteResized(int width, int height);

private:
    explicit Window(SDL_Window* window);
    bool SystemArea(Rect& area) const;
    // Waits a little for the system to give the window that area; false when it is known not to have.
    bool AwaitsArea(const Rect& area) const;

    SDL_Window* m_window = nullptr;
    uint32_t m_id = 0;
    bool m_framed = true;
    bool m_fullscreen = false;
    bool m_visible = false;
    bool m_active = false;
    bool m_confined = false;
    Rect m_windowed;          // drawing area when windowed (and to return to from full screen)
    Rect m_screen;            // the display covered in full screen
    int m_backWidth = 0;
    int m_backHeight = 0;
    int m_pointerX = 0;
    int m_pointerY = 0;
    PlacementProbe m_placementProbe;
};

} // namespace Host::Os
