#pragma once
// A window's presentation on a device: the device's own back buffer for its default window, a
// back buffer of its own (a swap chain) for every further window.

#include "QelEngine/PyraSources/Common/RenderContext.h"
#include "QelEngine/PyraSources/Platforms/Win32/Win32DX8Device.h"

#include "Host/Gpu/Device.h"

#include <memory>

namespace Qel {

class DX8Renderer;

class DX8RenderContext : public RenderContext {
public:
    // Fills the parameters from the window, joins the device and acquires the buffers.
    DX8RenderContext(DX8Renderer& renderer, Win32DX8Device& device, WindowHandle window, bool fullscreen);
    ~DX8RenderContext() override;

    bool HasBackBuffer() const override { return m_backBuffer != nullptr; }
    void SetFullscreen(bool fullscreen) override;
    std::vector<uint32_t> CaptureBackBuffer(int& width, int& height) override;
    void MakeCurrent() override;
    bool BeginRenderFrame() override;
    bool EndRenderFrame() override;
    void ReleaseBuffers() override;

    void AcquireBuffers();
    void Resize(int width, int height, bool fullscreen);
    // Refills the parameters from the window (same full-screen setting) and acquires the buffers.
    void Reacquire();
    void MakeDefault();
    void UseSwapChain();

    bool IsDefault() const { return m_default; }
    bool IsFullscreen() const { return !m_parameters.windowed; }
    const WindowHandle& GetWindow() const { return m_window; }
    Win32DX8Device& GetDevice() const { return m_device; }
    Host::Gpu::Surface* GetBackBuffer() const { return m_backBuffer.get(); }
    Host::Gpu::SurfaceHost& GetSurfaceHost() const { return *m_host; }

private:
    DX8Renderer& m_renderer;
    PresentParameters m_parameters;
    Win32DX8Device& m_device;
    WindowHandle m_window;
    std::unique_ptr<Host::Gpu::SurfaceHost> m_ownHost; // made for a host window
    Host::Gpu::SurfaceHost* m_host = nullptr;
    std::unique_ptr<Host::Gpu::Surface> m_backBuffer;
    bool m_default = false;
};

} // namespace Qel
