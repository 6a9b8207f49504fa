#pragma once
// One display adapter's device: the Host::Gpu device, the render contexts that draw through it,
// which of them owns the device's own back buffer, and the lost state.

#include "Host/Gpu/Device.h"

#include <memory>
#include <set>

namespace Qel {

class DX8Renderer;
class DX8RenderContext;
struct WindowHandle;

// How a context's back buffer is made and shown.
struct PresentParameters {
    int width = 0;
    int height = 0;
    bool alpha = false;     // a back buffer with an alpha channel
    bool windowed = true;
};

class Win32DX8Device {
public:
    Win32DX8Device(DX8Renderer& renderer, Host::Gpu::Driver& driver, unsigned adapter);
    ~Win32DX8Device();
    Win32DX8Device(const Win32DX8Device&) = delete;
    Win32DX8Device& operator=(const Win32DX8Device&) = delete;

    Host::Gpu::Format GetDisplayFormat() const;
    void FillPresentParameters(PresentParameters& parameters, const WindowHandle& window, bool fullscreen) const;

    void AddContext(DX8RenderContext* context);
    void RemoveContext(DX8RenderContext* context);
    void SetDefaultContext(DX8RenderContext* context);

    void CreateDevice(DX8RenderContext* context);
    void SetDefaultRenderStates();
    void SetBlendFactors(int source, int destination);
    void CheckCooperativeLevel();
    void Reset();

    unsigned GetAdapter() const { return m_adapter; }
    Host::Gpu::Device* GetDevice() const { return m_device.get(); }
    bool IsLost() const { return m_lost; }
    void SetLost() { m_lost = true; }

private:
    DX8Renderer& m_renderer;
    Host::Gpu::Driver& m_driver;
    unsigned m_adapter = 0;
    std::unique_ptr<Host::Gpu::Device> m_device;
    bool m_lost = false;
    std::set<DX8RenderContext*> m_contexts;
    DX8RenderContext* m_defaultContext = nullptr;
};

} // namespace Qel
