/*
 * Creates the game's native window, keeps its client and outer rectangles in screen coordinates,
 * and switches it between windowed and full screen. Create reads the settings, makes the window
 * and hands over to SetMode, which changes the display mode, then the window, and last the
 * renderer's main context. Place computes the rectangles from the monitor and m_fullscreen, so
 * that flag must be up to date before it runs. SetPosition, OnMoved and SetDrawingSize bring the
 * stored position, device and size into line with later changes.
 */
#include "QelEngine/PyraSources/Platforms/Win32/Win32GameRenderWindow.h"

#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/StringUtils.h"
#include "QelEngine/Common/VarManager.h"
#include "QelEngine/PyraSources/Common/PlatformVideoSystem.h"
#include "QelEngine/PyraSources/Common/RenderWindowRenderer.h"

#include "Host/Gpu/Device.h"
#include "Host/Os/Displays.h"
#include "Host/Os/Window.h"

#include <algorithm>
#include <cstdint>

namespace Qel {

namespace {
constexpr const char* kSubsystem = "GameRenderWindowSubsystem";
}

Win32GameRenderWindow::Win32GameRenderWindow() = default;
Win32GameRenderWindow::~Win32GameRenderWindow() = default;

// Only a RenderFullscreen of exactly 1 asks for full screen; any other value means a window.
RenderWindowSettings Win32GameRenderWindow::ReadSettings() const
{
    VarManager& vars = VarManager::Instance();
    RenderWindowSettings s;
    s.width = vars.GetInt("RenderWidth");
    s.height = vars.GetInt("RenderHeight");
    s.fullscreen = vars.GetInt("RenderFullscreen") == 1;
    s.productName = vars.GetString("ProductName");
    return s;
}

void Win32GameRenderWindow::Create()
{
    const RenderWindowSettings s = ReadSettings();
    CreateNativeWindow(s.width, s.height, s.productName.empty() ? std::string("QelBox") : s.productName);
    SetMode(s.width, s.height, s.fullscreen);
}

// Places twice: the first pass has no window to ask for its borders and counts them as zero, the
// second includes them. The device index can only be looked up once the window exists, and SetMode
// needs it to find the video device.
void Win32GameRenderWindow::CreateNativeWindow(int width, int height, const std::string& title)
{
    Trace(Sprintf("GameRenderWindowSubsystem: Creating a rendering window at resolution (%ix%i)\n", width, height));
    Place(width, height);
    Host::Os::WindowOptions options;
    options.title = title;
    options.client = {m_clientX, m_clientY, std::max(1, GetWidth()), std::max(1, GetHeight())};
    options.framed = !m_fullscreen && WantsFrame(width, height);
    options.visible = true;
    std::string reason;
    // A failed start is not fatal here: creation is still tried, and only a missing window ends in
    // the panic below.
    if (Host::Os::StartVideo(&reason))
        Host::Gpu::PrepareWindowAttributes(); // so that the renderer can present into the window
    m_window = Host::Os::Window::Create(options, &reason);
    if (!m_window) {
        Error(Sprintf("%s: %s\n", kSubsystem, reason.c_str()));
        QEL_PANIC(Sprintf(" %s: CreateRenderingWindow : CreateWindowEx() failed!", kSubsystem));
    }
    m_window->Activate();
    // The frame is known once the window exists: place again so that it counts.
    Place(width, height);
    m_window->SetClientRect({m_clientX, m_clientY, width, height});
    SetPosition(m_clientX, m_clientY);
    m_deviceIndex = GetRenderer().GetDeviceIndex(m_window.get());
    TakeMonitorSize();
}

// The bounds of the display nearest the client area. With no displays reported, it makes up a
// monitor at the origin of the window's own size, at least 1x1, so that callers need no special
// case.
Host::Os::Rect Win32GameRenderWindow::MonitorRect() const
{
    const std::vector<Host::Os::Display> displays = Host::Os::Displays();
    if (displays.empty())
        return {0, 0, std::max(1, GetWidth()), std::max(1, GetHeight())};
    const Host::Os::Rect area = m_window ? m_window->ClientRect() : Host::Os::Rect{m_clientX, m_clientY, GetWidth(), GetHeight()};
    return displays[Host::Os::DisplayNearest(area)].bounds;
}

// SetMode returns the display to this size on leaving full screen and does not refresh it itself,
// so it is taken at creation and when the device changes.
void Win32GameRenderWindow::TakeMonitorSize()
{
    const Host::Os::Rect monitor = MonitorRect();
    m_monitorWidth = monitor.width;
    m_monitorHeight = monitor.height;
}

// A size that exactly fills the monitor in one direction and fits in the other gets no frame. On a
// 1920x1080 monitor, 1280x720 is framed, 1920x1080 and 1920x800 are not, and 2560x1440 is framed
// because it does not fit.
bool Win32GameRenderWindow::WantsFrame(int width, int height) const
{
    const Host::Os::Rect monitor = MonitorRect();
    const bool fits = width <= monitor.width && height <= monitor.height;
    return !fits || (width < monitor.width && height < monitor.height);
}

// Computes the rectangles only; the callers move the native window. In a window the client area is
// centred first, the borders are added around it, and then both rectangles shift together.
void Win32GameRenderWindow::Place(int width, int height)
{
    const Host::Os::Rect monitor = MonitorRect();
    if (m_fullscreen) {
        // The whole monitor shows the back buffer: its origin is the monitor's.
        m_clientX = monitor.x;
        m_clientY = monitor.y;
        m_clientRight = m_clientX + width;
        m_clientBottom = m_clientY + height;
        m_windowRect = monitor;
        return;
    }
    m_clientX = monitor.x + (monitor.width - width) / 2;
    m_clientY = monitor.y + (monitor.height - height) / 2;
    m_clientRight = m_clientX + width;
    m_clientBottom = m_clientY + height;
    int left = 0, top = 0, right = 0, bottom = 0;
    if (m_window && !m_fullscreen)
        m_window->FrameBorders(left, top, right, bottom);
    m_windowRect = {m_clientX - left, m_clientY - top, width + left + right, height + top + bottom};

    // Keep the frame on the monitor where it fits; where it does not, keep the title bar and the
    // left edge on it, so the window can always be grabbed and moved.
    auto shift = [](int start, int extent, int monitorStart, int monitorExtent) {
        // With a 1080 high monitor, a 1060 high client and borders of 30 above and 8 below, the
        // client starts at 10 and the frame at -20, 1098 high. That is too tall, so everything
        // moves down 20: the title bar shows and the bottom 18 rows hang off.
        if (extent > monitorExtent || start < monitorStart)
            return monitorStart - start;
        const int overhang = start + extent - (monitorStart + monitorExtent);
        return overhang > 0 ? -overhang : 0;
    };
    const int dx = shift(m_windowRect.x, m_windowRect.width, monitor.x, monitor.width);
    const int dy = shift(m_windowRect.y, m_windowRect.height, monitor.y, monitor.height);
    m_windowRect.x += dx;
    m_windowRect.y += dy;
    m_clientX += dx;
    m_clientRight += dx;
    m_clientY += dy;
    m_clientBottom += dy;
}

// Does nothing when size and mode are unchanged. A refused full screen, whether by the display
// mode or by the window, falls back to a window within the same call.
void Win32GameRenderWindow::SetMode(int width, int height, bool fullscreen)
{
    if (width == GetWidth() && height == GetHeight() && fullscreen == m_fullscreen)
        return;
    PlatformVideoSystem* video = VideoSubsystem::GetIfExists();
    VideoDevice* device = video ? video->GetDevice(m_deviceIndex) : nullptr;
    if (fullscreen) {
        // Without a device or a mode list, full screen goes ahead at the size asked for, with no
        // mode change.
        if (device && !device->GetModes().empty()) {
            const int wanted = device->FindBestMode(width, height, 32, 60);
            if (device->SetCurrentMode(wanted, false) == wanted) {
                // The best mode may differ from the request, so its size replaces the request for
                // the back buffer and the renderer.
                const VideoMode* mode = device->GetCurrentMode();
                width = mode->width;
                height = mode->height;
            } else {
                Warning("GameRenderWindowSubsystem: the display mode could not be set, staying in a window\n");
                fullscreen = false;
            }
        }
    }
    // Must run while m_fullscreen still holds the old state, since that is how leaving full screen
    // is recognised.
    if (!fullscreen && m_fullscreen) {
        if (device && !device->GetModes().empty())
            device->SetCurrentMode(device->FindBestMode(m_monitorWidth, m_monitorHeight, 32, 60), false);
        if (video)
            video->RestoreDesktopModes();
    }
    m_fullscreen = fullscreen;

    if (m_window) {
        m_window->SetBackBufferSize(width, height);
        if (!m_window->SetFullscreen(fullscreen) && fullscreen) {
            Warning("GameRenderWindowSubsystem: full screen was refused, staying in a window\n");
            // Both flags are cleared before Place, so it centres a window and the renderer is told
            // the mode actually in use.
            m_fullscreen = fullscreen = false;
            if (video)
                video->RestoreDesktopModes();
        }
        Place(width, height);
        m_window->SetFramed(!fullscreen && WantsFrame(width, height));
        if (!fullscreen) {
            Place(width, height); // the frame may have changed
            m_window->SetClientRect({m_clientX, m_clientY, width, height});
        }
        m_window->Show();
        m_window->Activate();
    } else {
        Place(width, height);
    }
    GetRenderer().ResizeMainContext(width, height, fullscreen);
}

// Follows the drawing area where it already is, without moving the window. Full screen, a missing
// window and empty sizes are ignored.
void Win32GameRenderWindow::SetDrawingSize(int width, int height)
{
    if (m_fullscreen || !m_window || width <= 0 || height <= 0)
        return;
    // A back buffer the device does not take would end the program: a larger size is drawn at
    // the largest of its shape, scaled into the drawing area.
    const int largest = GetRenderer().GetLargestBackBufferSide();
    if (largest > 0 && (width > largest || height > largest)) {
        // With a largest side of 4096, 8192x2048 becomes 4096x1024. The products are 64-bit so
        // that they cannot overflow an int, and the minimum of 1 keeps a very thin shape from
        // rounding to zero.
        const int64_t longer = std::max(width, height);
        const int fittedWidth = int(std::max<int64_t>(1, int64_t{width} * largest / longer));
        const int fittedHeight = int(std::max<int64_t>(1, int64_t{height} * largest / longer));
        if (fittedWidth != GetWidth() || fittedHeight != GetHeight())
            Trace(Sprintf("%s: drawing at %dx%d, the largest of the %dx%d drawing's shape the device takes\n",
                          kSubsystem, fittedWidth, fittedHeight, width, height));
        width = fittedWidth;
        height = fittedHeight;
    }
    // Where the window system has the drawing area now.
    const Host::Os::Rect area = m_window->ClientRect();
    m_clientX = area.x;
    m_clientY = area.y;
    m_clientRight = area.x + width;
    m_clientBottom = area.y + height;
    int left = 0, top = 0, right = 0, bottom = 0;
    m_window->FrameBorders(left, top, right, bottom);
    // The outer rectangle uses the area's real size, while the client rectangle above holds the
    // drawing size; the two differ when the drawing is scaled.
    m_windowRect = {area.x - left, area.y - top, area.width + left + right, area.height + top + bottom};
    // The position is already stored by now, so a plain move ends here without resizing the
    // renderer's context.
    if (width == m_window->BackBufferWidth() && height == m_window->BackBufferHeight())
        return;
    m_window->SetBackBufferSize(width, height);
    GetRenderer().ResizeMainContext(width, height, false);
}

// Subtracts the client origin: with the client at (320, 180), screen point (400, 200) becomes (80,
// 20). WindowToScreen is the inverse. Both outputs are required.
void Win32GameRenderWindow::ScreenToWindow(int x, int y, int* outX, int* outY) const
{
    if (!outX || !outY)
        AssertionFailed("PyraSources\\Platforms\\Win32\\Win32GameRenderWindow", 323);
    *outX = x - m_clientX;
    *outY = y - m_clientY;
}

void Win32GameRenderWindow::WindowToScreen(int x, int y, int* outX, int* outY) const
{
    if (!outX || !outY)
        AssertionFailed("PyraSources\\Platforms\\Win32\\Win32GameRenderWindow", 333);
    *outX = x + m_clientX;
    *outY = y + m_clientY;
}

// Records a new client origin, shifting both rectangles by the same amount so that sizes and
// borders stay as they are. It does not move the native window, and full screen keeps the
// monitor's origin.
void Win32GameRenderWindow::SetPosition(int x, int y)
{
    if (m_fullscreen)
        return;
    const int dx = x - m_clientX, dy = y - m_clientY;
    m_clientX += dx;
    m_clientRight += dx;
    m_clientY += dy;
    m_clientBottom += dy;
    m_windowRect.x += dx;
    m_windowRect.y += dy;
}

// The context moves and the monitor size is retaken only when the window has reached another
// device; moves within one device cost just the lookup.
void Win32GameRenderWindow::OnMoved()
{
    const int index = GetRenderer().GetDeviceIndex(m_window.get());
    const int previous = m_deviceIndex;
    m_deviceIndex = index;
    if (index != previous) {
        GetRenderer().MoveContextToDevice(m_renderContext);
        TakeMonitorSize();
    }
}

// Falls back to square pixels when there is no video system or current mode.
float Win32GameRenderWindow::GetPixelAspect() const
{
    const PlatformVideoSystem* video = VideoSubsystem::GetIfExists();
    const VideoMode* mode = video ? video->GetCurrentMode(m_deviceIndex) : nullptr;
    return mode ? mode->pixelAspect : 1.0f;
}

// The list is empty when no video device is found.
std::vector<std::string> Win32GameRenderWindow::GetResolutionNames() const
{
    const PlatformVideoSystem* video = VideoSubsystem::GetIfExists();
    const VideoDevice* device = video ? video->GetDevice(m_deviceIndex) : nullptr;
    return device ? device->GetResolutionNames(800, 600) : std::vector<std::string>{};
}

void Win32GameRenderWindow::Activate()
{
    if (m_window)
        m_window->Activate();
}

bool Win32GameRenderWindow::IsActive() const
{
    return m_window && m_window->IsActive();
}

void Win32GameRenderWindow::HideWindow()
{
    if (m_window)
        m_window->Hide();
}

} // namespace Qel
