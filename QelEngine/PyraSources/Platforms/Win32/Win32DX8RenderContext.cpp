/*
 * Ties one window to a Win32DX8Device and owns the surface its frames are drawn on. The
 * constructor picks a surface host, fills the present parameters and joins the device, and
 * AcquireBuffers then makes the back buffer to suit the default or swap-chain role. A change of
 * role or full-screen setting, and a device reset, replace the surface through AcquireBuffers too.
 * The back buffer may be absent, so drawing and presenting test for it.
 */
#include "QelEngine/PyraSources/Platforms/Win32/Win32DX8RenderContext.h"

#include "QelEngine/Common/Log.h"
#include "QelEngine/PyraSources/Platforms/Win32/Win32DX8Renderer.h"

#include "Host/Gpu/OsWindowHost.h"

#include <algorithm>

namespace Qel {

namespace {

constexpr const char* ContextSource = "PyraSources\\Platforms\\Win32\\Win32DX8RenderContext";

// What a context without a window presents into: nothing.
class NoWindowHost final : public Host::Gpu::SurfaceHost {
public:
    Host::Gpu::Size ClientSize() const override { return {}; }
};

} // namespace

DX8RenderContext::DX8RenderContext(DX8Renderer& renderer, Win32DX8Device& device, WindowHandle window,
                                   bool fullscreen)
    : m_renderer(renderer), m_device(device), m_window(window)
{
    // m_host has to be set before AddContext below, because the first context to join has the
    // device created on GetSurfaceHost().
    if (window.host)
        m_host = window.host;
    else if (window.window)
        m_ownHost = std::make_unique<Host::Gpu::OsWindowHost>(*window.window);
    else
        m_ownHost = std::make_unique<NoWindowHost>();
    if (!m_host)
        m_host = m_ownHost.get();

    m_device.FillPresentParameters(m_parameters, m_window, fullscreen);
    m_device.AddContext(this);
    AcquireBuffers();
}

DX8RenderContext::~DX8RenderContext()
{
    ReleaseBuffers();
}

void DX8RenderContext::SetFullscreen(bool fullscreen)
{
    if (fullscreen && !m_default)
        AssertionFailed(ContextSource, __LINE__,
                        "Trying to create a full screen window on a device that already has a window registered as "
                        "the default render context");
    m_device.FillPresentParameters(m_parameters, m_window, fullscreen);
    AcquireBuffers();
}

std::vector<uint32_t> DX8RenderContext::CaptureBackBuffer(int& width, int& height)
{
    width = m_parameters.width;
    height = m_parameters.height;
    if (!m_backBuffer || !m_device.GetDevice())
        Panic(ContextSource, __LINE__, "DX8RenderContext::CaptureBackBuffer failed");
    // The surface's own size replaces the requested one: a default context with parameters of 0 x
    // 0 asks for a 1 x 1 surface.
    width = m_backBuffer->Width();
    height = m_backBuffer->Height();
    return m_device.GetDevice()->Read(*m_backBuffer);
}

void DX8RenderContext::MakeCurrent()
{
    if (m_backBuffer)
        m_device.GetDevice()->SetTarget(m_backBuffer.get());
    m_renderer.SelectDevice(m_device);
}

bool DX8RenderContext::BeginRenderFrame()
{
    return true;
}

bool DX8RenderContext::EndRenderFrame()
{
    // A window without a back buffer has nothing to present, which counts as success so that the
    // caller does not take the device for lost.
    if (!m_backBuffer)
        return true;
    return m_device.GetDevice()->Present(*m_backBuffer);
}

void DX8RenderContext::ReleaseBuffers()
{
    m_backBuffer.reset();
}

void DX8RenderContext::AcquireBuffers()
{
    // The old surface goes before a new one is asked for on the same host, so that the two never
    // exist together.
    ReleaseBuffers();
    Host::Gpu::Device* device = m_device.GetDevice();
    if (!device)
        return;
    if (m_default) {
        // The device's own back buffer exists whatever the window's size.
        m_backBuffer = device->NewWindowSurface(*m_host, std::max(1, m_parameters.width),
                                                std::max(1, m_parameters.height), m_parameters.alpha);
        if (!m_backBuffer)
            Panic(ContextSource, __LINE__,
                  "Failed to get a back buffer from the DirectX8 device for the default render context");
        return;
    }
    // A further window without room for a back buffer stays without one and draws nothing.
    m_backBuffer = device->NewWindowSurface(*m_host, m_parameters.width, m_parameters.height, m_parameters.alpha);
}

void DX8RenderContext::Resize(int width, int height, bool fullscreen)
{
    m_device.FillPresentParameters(m_parameters, m_window, fullscreen);
    // The caller's size overrides the window's until the parameters are next filled; the surface
    // itself is left as it is.
    m_parameters.width = width;
    m_parameters.height = height;
}

void DX8RenderContext::Reacquire()
{
    m_device.FillPresentParameters(m_parameters, m_window, IsFullscreen());
    AcquireBuffers();
}

void DX8RenderContext::MakeDefault()
{
    // Before the device exists this sets the flag alone, as AcquireBuffers then returns at once.
    m_default = true;
    AcquireBuffers();
}

void DX8RenderContext::UseSwapChain()
{
    if (IsFullscreen())
        AssertionFailed(ContextSource, __LINE__, "Trying to make a full screen render context use a swap chain");
    m_default = false;
    AcquireBuffers();
}

} // namespace Qel
