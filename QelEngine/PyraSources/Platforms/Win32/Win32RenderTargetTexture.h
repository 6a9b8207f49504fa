#pragma once
// A texture that the renderer draws into, made on the device at its first use and given up before
// the device is reset (its content is then lost).

#include "QelEngine/PyraSources/Common/RenderContext.h"
#include "QelEngine/PyraSources/Common/Texture.h"

#include "Host/Gpu/Device.h"

#include <memory>

namespace Qel {

class DX8Renderer;

namespace Win32 {

class RenderTargetTexture : public Qel::RenderTargetTexture, public DiscardableResource {
public:
    // The size is rounded up to powers of two.
    RenderTargetTexture(int width, int height);
    ~RenderTargetTexture() override;

    Host::Gpu::Texture* GetDeviceTexture() override;
    void Discard() override { m_texture.reset(); }
    bool HasDeviceTexture() const { return m_texture != nullptr; }

private:
    DX8Renderer* m_renderer;
    std::unique_ptr<Host::Gpu::Texture> m_texture;
};

} // namespace Win32
} // namespace Qel
