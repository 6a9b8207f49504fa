/*
 * Keeps one GPU device and the render contexts that present through it. The first context to join
 * becomes the default and has the device created; later ones just join the set, and the default
 * role passes on when its holder leaves or another context is chosen. A failed present or a health
 * check that finds the device lost raises m_lost, and a successful Reset clears it. Reset depends
 * on its order: the renderer's resources and the contexts' buffers go first, then the device is
 * reset, then states, buffers and target are set up again.
 */
#include "QelEngine/PyraSources/Platforms/Win32/Win32DX8Device.h"

#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/StringUtils.h"
#include "QelEngine/Common/VarManager.h"
#include "QelEngine/Platforms/Win32/Win32MemoryLimits.h"
#include "QelEngine/Platforms/Win32/Win32ProgramStart.h"
#include "QelEngine/PyraSources/Common/GameRenderWindow.h"
#include "QelEngine/PyraSources/Platforms/Win32/Win32DX8RenderContext.h"
#include "QelEngine/PyraSources/Platforms/Win32/Win32DX8Renderer.h"

#include "Host/Gpu/OsWindowHost.h"
#include "Host/Os/Time.h"

#include <string>

namespace Qel {

namespace {

constexpr const char* Source = "PyraSources\\Platforms\\Win32\\Win32DX8Device";

// The cast needs the renderer's blend numbers and Host::Gpu::Factor to run in the same order, so a
// change to either must be made in both.
Host::Gpu::Factor GetFactor(int factor)
{
    if (factor < BlendZero || factor > BlendInvDestAlpha)
        Panic(Source, __LINE__, Sprintf("`anonymous-namespace'::GetD3DBlendFactor: Invalid blend factor %d", factor));
    return static_cast<Host::Gpu::Factor>(factor);
}

} // namespace

Win32DX8Device::Win32DX8Device(DX8Renderer& renderer, Host::Gpu::Driver& driver, unsigned adapter)
    : m_renderer(renderer), m_driver(driver), m_adapter(adapter)
{
}

Win32DX8Device::~Win32DX8Device() = default;

Host::Gpu::Format Win32DX8Device::GetDisplayFormat() const
{
    return m_driver.DisplayFormat();
}

void Win32DX8Device::FillPresentParameters(PresentParameters& parameters, const WindowHandle& window,
                                           bool fullscreen) const
{
    Host::Gpu::Size client;
    // A host given with the window takes precedence over the OS window; with neither, the size
    // stays that of a default Size.
    if (window.host) {
        client = window.host->ClientSize();
    } else if (window.window) {
        client = Host::Gpu::OsWindowHost(*window.window).ClientSize();
    }
    parameters.width = client.width;
    parameters.height = client.height;

    // Desktops here are always 32-bit; the 8- and 16-bit refusals have nothing to refuse.
    const Host::Gpu::Format display = GetDisplayFormat();
    // Cleared on each call because contexts refill the same parameters, so a changed
    // BackBufferAlpha takes hold at the next fill.
    parameters.alpha = false;
    if (VarManager::Instance().GetInt("BackBufferAlpha") != 0) {
        if (display != Host::Gpu::Format::XRGB8)
            Panic(Source, __LINE__, "Unable to create back buffer with alpha channel. Please set your desktop color to 32-bit mode.");
        parameters.alpha = true;
    }
    parameters.windowed = !fullscreen;
}

void Win32DX8Device::AddContext(DX8RenderContext* context)
{
    // With no device yet, MakeDefault just sets the flag, as its AcquireBuffers finds nothing to
    // work on; the context's constructor acquires again once CreateDevice has run.
    if (m_contexts.empty()) {
        context->MakeDefault();
        m_defaultContext = context;
        m_contexts.insert(context);
        CreateDevice(context);
        return;
    }
    m_contexts.insert(context);
}

void Win32DX8Device::RemoveContext(DX8RenderContext* context)
{
    // ReleaseRenderContext offers a context to each device in turn, so one that never joined this
    // device is ignored.
    if (m_contexts.erase(context) == 0)
        return;
    if (m_defaultContext == context) {
        m_defaultContext = nullptr;
        if (!m_contexts.empty()) {
            // The set is ordered by address, so which of the remaining contexts inherits the role
            // does not depend on when it joined.
            m_defaultContext = *m_contexts.begin();
            m_defaultContext->MakeDefault();
        }
    }
}

void Win32DX8Device::SetDefaultContext(DX8RenderContext* context)
{
    if (context == m_defaultContext)
        return;
    DX8RenderContext* old = m_defaultContext;
    // The old default steps down before the new one steps up, so that two contexts never claim the
    // device's own back buffer together.
    if (old)
        old->UseSwapChain();
    m_defaultContext = context;
    context->MakeDefault();
}

void Win32DX8Device::CreateDevice(DX8RenderContext* context)
{
    // The device outlives its contexts: when the last has left and another joins, the existing one
    // is kept.
    if (m_device)
        return;
    // The focus window is the render window when there is one.
    std::unique_ptr<Host::Gpu::SurfaceHost> windowHost;
    Host::Gpu::SurfaceHost* focus = &context->GetSurfaceHost();
    if (GameRenderWindow* renderWindow = GameRenderWindowSubsystem::GetIfExists()) {
        if (Host::Os::Window* window = renderWindow->GetHandle()) {
            windowHost = std::make_unique<Host::Gpu::OsWindowHost>(*window);
            focus = windowHost.get();
        }
    }
    std::string error;
    m_device = m_driver.CreateDevice(focus, error);
    if (!m_device) { // with the driver's own reason, when it gave one
        const std::string failed =
            error.empty() ? std::string("Failed to create d3dDevice") : "Failed to create d3dDevice: " + error;
        // A limit that leaves the driver too little room to load and start: the start failed for
        // want of memory, whatever the driver makes of it.
        if (Win32::ProgramStart::IsOn() && Win32::MemoryLimits::LeaveTooLittleForTheDriver())
            Win32::ProgramStart::EndForWantOfMemory(failed.c_str());
        Panic(Source, __LINE__, failed);
    }
    m_device->WatchTextures(&m_renderer);
    SetDefaultRenderStates();
}

void Win32DX8Device::SetDefaultRenderStates()
{
    // Lighting, depth and culling are never on; filtering and clamping are fixed per texture.
    m_device->SetBlend(true);
    m_device->SetCombine(Host::Gpu::Combine::Modulate);
    m_device->SetBlendFactors(Host::Gpu::Factor::SrcAlpha, Host::Gpu::Factor::InvSrcAlpha);
}

void Win32DX8Device::SetBlendFactors(int source, int destination)
{
    m_device->SetBlendFactors(GetFactor(source), GetFactor(destination));
}

void Win32DX8Device::CheckCooperativeLevel()
{
    if (m_contexts.empty() || !m_device)
        return;
    switch (m_device->Check()) {
    case Host::Gpu::Health::Lost:
        m_lost = true;
        // The pause keeps a caller that polls a lost device from spinning.
        Host::Os::SleepMs(10);
        break;
    case Host::Gpu::Health::NeedsReset:
        Reset();
        break;
    case Host::Gpu::Health::Ok:
        break;
    }
}

void Win32DX8Device::Reset()
{
    if (m_contexts.empty() || !m_device)
        return;
    m_renderer.DiscardResources();
    for (DX8RenderContext* context : m_contexts)
        context->ReleaseBuffers();
    const Host::Gpu::ResetResult result = m_device->Reset();
    if (result == Host::Gpu::ResetResult::InvalidCall)
        Panic(Source, __LINE__, "Failed to reset D3D device");
    // Still lost is no failure: the buffers stay released, and a later CheckCooperativeLevel tries
    // again when the device reports NeedsReset.
    m_lost = result == Host::Gpu::ResetResult::Lost;
    if (m_lost)
        return;
    SetDefaultRenderStates();
    for (DX8RenderContext* context : m_contexts)
        context->Reacquire();
    // As after a reset of the device's own back buffer, the default context is the target.
    if (m_defaultContext && m_defaultContext->GetBackBuffer())
        m_device->SetTarget(m_defaultContext->GetBackBuffer());
}

} // namespace Qel
