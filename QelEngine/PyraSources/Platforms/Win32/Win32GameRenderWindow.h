#pragma once
// The render window as a host window: placed centred on its monitor, windowed with a frame or full
// screen on the whole monitor with the back buffer letterboxed into it.

#include "QelEngine/PyraSources/Common/GameRenderWindow.h"

#include "Host/Os/Geometry.h"

#include <memory>
#include <string>

namespace Qel {

// The settings the window is created from.
struct RenderWindowSettings {
    int width = 800;
    int height = 600;
    bool fullscreen = false;
    std::string productName;
};

class Win32GameRenderWindow : public GameRenderWindow {
public:
    Win32GameRenderWindow();
    ~Win32GameRenderWindow() override;

    int GetWidth() const override { return m_clientRight - m_clientX; }
    int GetHeight() const override { return m_clientBottom - m_clientY; }
    float GetPixelAspect() const override;
    bool IsFullscreen() const override { return m_fullscreen; }
    void ScreenToWindow(int x, int y, int* outX, int* outY) const override;
    void WindowToScreen(int x, int y, int* outX, int* outY) const override;
    void SetPosition(int x, int y) override;
    void OnMoved() override;
    void Activate() override;
    Host::Os::Window* GetHandle() const override { return m_window.get(); }
    void SetMode(int width, int height, bool fullscreen) override;
    void SetDrawingSize(int width, int height) override;
    std::vector<std::string> GetResolutionNames() const override;
    bool IsActive() const override;

    int GetDeviceIndex() const { return m_deviceIndex; }
    // Outer rectangle, frame included, in desktop coordinates.
    Host::Os::Rect GetWindowRect() const { return m_windowRect; }
    int GetMonitorWidth() const { return m_monitorWidth; }

protected:
    void Create() override;
    void HideWindow() override;
    // "RenderWidth", "RenderHeight", "RenderFullscreen" and "ProductName".
    virtual RenderWindowSettings ReadSettings() const;

private:
    void CreateNativeWindow(int width, int height, const std::string& title);
    // Centres a width x height drawing area on the monitor nearest to the window, keeping the title
    // bar on that monitor.
    void Place(int width, int height);
    void TakeMonitorSize();
    Host::Os::Rect MonitorRect() const;
    // A window that fits its monitor exactly one way or both goes without its frame, so that all of
    // it shows; a larger one keeps it, with the title bar on the monitor to move it by.
    bool WantsFrame(int width, int height) const;

    std::unique_ptr<Host::Os::Window> m_window;
    int m_deviceIndex = 0;
    int m_clientX = 0;
    int m_clientY = 0;
    int m_clientRight = 0;
    int m_clientBottom = 0;
    Host::Os::Rect m_windowRect;
    int m_monitorWidth = 0;
    int m_monitorHeight = 0;
    bool m_fullscreen = false;
};

} // namespace Qel
