#pragma once
// Textures on the graphics device: images padded to powers of two, with optional mip chains and a
// pixel copy, converted on upload when the device lacks their format.

#include "QelEngine/PyraSources/Common/PlainTexture.h"

#include "Host/Gpu/Device.h"

#include <memory>

namespace Qel {

class DX8Renderer;

namespace Win32 {

// Whether the device takes the format as it is. Formats of other platforms (RGB5A3, PVRTC) are
// fatal: "GetD3DFormat(): Invalid texture format".
bool IsFormatSupported(TextureFormat format);
// The format itself, or RGBA8 for RGBA4, RGB8 and the DXT formats that the device lacks.
TextureFormat PickSupportedFormat(TextureFormat format);
// The device format of a supported format.
Host::Gpu::Format GetDeviceFormat(TextureFormat format);
// The smallest power of two not below n (1 for n < 1).
int NextPowerOfTwo(int n);
// The renderer whose device textures are made on.
DX8Renderer& GetTextureRenderer();
// Makes a device texture; when the device has no room, unreferenced managed textures are unloaded
// (a quarter of them) and it is tried again, four times in all.
std::unique_ptr<Host::Gpu::Texture> CreateDeviceTexture(int width, int height, int levels, Host::Gpu::Format format,
                                                        bool renderTarget);

class PlainTexture : public Qel::PlainTexture {
public:
    PlainTexture() = default;
    ~PlainTexture() override;

    int GetMemorySize() const override;
    Host::Gpu::Texture* GetDeviceTexture() override { return m_texture.get(); }
    Color GetPixel(int x, int y) const override;
    bool HasPixelAccess() const override { return m_pixels != nullptr; }
    void Create(const MemoryTexture& image, int flags) override;
    void Create(MemoryTexture&& image, int flags) override;

    int GetLevelCount() const { return m_texture ? m_texture->Levels() : 0; }

private:
    // Everything Create does but keeping the pixels.
    void MakeDeviceTexture(const MemoryTexture& image, int flags);
    void UploadLevel(Host::Gpu::Device& device, const MemoryTexture& image, int level);
    // Makes levels 1.. of a 32-bit image on the processor and uploads them; false, uploading
    // nothing, for other formats, whose chain the device builds.
    bool UploadMipChain(Host::Gpu::Device& device, const MemoryTexture& image);

    std::unique_ptr<Host::Gpu::Texture> m_texture;
    std::unique_ptr<MemoryTexture> m_pixels;
};

} // namespace Win32
} // namespace Qel
