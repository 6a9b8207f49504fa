/*
 * Keeps a render target's size and registration for the object's whole life, while its device
 * texture comes and goes: after Discard, the next GetDeviceTexture makes a new one.
 */
#include "QelEngine/PyraSources/Platforms/Win32/Win32RenderTargetTexture.h"

#include "QelEngine/PyraSources/Platforms/Win32/Win32DX8Renderer.h"
#include "QelEngine/PyraSources/Platforms/Win32/Win32PlainTexture.h"

namespace Qel::Win32 {

RenderTargetTexture::RenderTargetTexture(int w, int h) : m_renderer(&GetTextureRenderer())
{
    width = allocatedWidth = NextPowerOfTwo(w);
    height = allocatedHeight = NextPowerOfTwo(h);
    format = PickSupportedFormat(FormatRGBA8);
    m_renderer->AddDiscardableResource(this);
}

RenderTargetTexture::~RenderTargetTexture()
{
    // The renderer may already be gone or replaced; the stored pointer is then only compared, not
    // followed.
    if (RendererSubsystem::GetIfExists() == m_renderer)
        m_renderer->RemoveDiscardableResource(this);
}

Host::Gpu::Texture* RenderTargetTexture::GetDeviceTexture()
{
    if (!m_texture)
        m_texture = CreateDeviceTexture(width, height, 1, Host::Gpu::Format::BGRA8, true);
    return m_texture.get();
}

} // namespace Qel::Win32
