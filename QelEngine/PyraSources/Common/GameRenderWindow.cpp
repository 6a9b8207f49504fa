/*
 * Holds the platform-independent part of the render window: start-up, the choice of renderer and
 * queries to video device 0, with neutral answers when no device or mode is known.
 */
#include "QelEngine/PyraSources/Common/GameRenderWindow.h"

#include "QelEngine/PyraSources/Common/PlatformVideoSystem.h"
#include "QelEngine/PyraSources/Common/RenderWindowRenderer.h"
#include "QelEngine/PyraSources/Platforms/Win32/Win32GameRenderWindow.h"

namespace Qel {

float GameRenderWindow::GetPixelAspect() const
{
    const VideoMode* mode = VideoSubsystem::Get().GetCurrentMode(0);
    return mode ? mode->pixelAspect : 1.0f;
}

std::vector<std::string> GameRenderWindow::GetResolutionNames() const
{
    const VideoDevice* device = VideoSubsystem::Get().GetDevice(0);
    return device ? device->GetResolutionNames(800, 600) : std::vector<std::string>{};
}

void GameRenderWindow::Initialize()
{
    // The window has to exist first, because the context is created from its handle. A replacement
    // renderer must be set before this call, or the context comes from the default one.
    Create();
    RenderWindowRenderer& renderer = GetRenderer();
    m_renderContext = renderer.CreateRenderContext(GetHandle(), IsFullscreen());
    renderer.SetRenderContext(m_renderContext);
}

RenderWindowRenderer& GameRenderWindow::GetRenderer() const
{
    return m_renderer ? *m_renderer : RenderWindowRenderer::Default();
}

GameRenderWindow* GameRenderWindowSubsystem::CreateInstance()
{
    return new Win32GameRenderWindow;
}

} // namespace Qel
