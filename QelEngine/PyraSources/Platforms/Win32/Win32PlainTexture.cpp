/*
 * Turns images in memory into textures on the graphics device. Both Create overloads go through
 * MakeDeviceTexture, which settles the format and the padded size, makes the texture and has
 * UploadLevel fill it from the image. A mip chain that the image lacks comes from UploadMipChain
 * or, failing that, from the device. The renderer is reached through GetTextureRenderer, which
 * draws the held quads first, so a texture is not changed under quads still waiting to be drawn
 * with it.
 */
#include "QelEngine/PyraSources/Platforms/Win32/Win32PlainTexture.h"

#include "QelEngine/PyraSources/Common/TextureManager.h"
#include "QelEngine/PyraSources/Platforms/Win32/Win32DX8Renderer.h"

#include "QelEngine/Common/Log.h"
#include "QelEngine/Platforms/Win32/Win32ProgramStart.h"

#include "Host/Gpu/MipChain.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace Qel::Win32 {

bool IsFormatSupported(TextureFormat format)
{
    switch (format) {
    case FormatRGBA8:
    case FormatRGBA4:
    case FormatR5G6B5: return true;
    case FormatRGB8:
    case FormatDXT1:
    case FormatDXT3:
    case FormatDXT5: return false;
    default: QEL_PANIC("GetD3DFormat(): Invalid texture format");
    }
}

TextureFormat PickSupportedFormat(TextureFormat format)
{
    // DXT1, for example, becomes RGBA8 here, and UploadLevel then converts the pixels. RGBA8 and
    // R5G6B5 pass through unchanged.
    TextureFormat picked = format;
    if (!IsFormatSupported(format) && (format == FormatRGBA4 || format == FormatRGB8 || IsDXTFormat(format)))
        picked = FormatRGBA8;
    if (!IsFormatSupported(picked))
        QEL_PANIC("Your video card doesn't support the game texture format. Please update your video card driver");
    return picked;
}

Host::Gpu::Format GetDeviceFormat(TextureFormat format)
{
    switch (format) {
    case FormatRGBA8: return Host::Gpu::Format::BGRA8;
    case FormatRGBA4: return Host::Gpu::Format::BGRA4;
    case FormatR5G6B5: return Host::Gpu::Format::RGB565;
    default: QEL_PANIC("GetD3DFormat(): Invalid texture format");
    }
}

int NextPowerOfTwo(int n)
{
    // Doubles from 1 until n is reached: 100 gives 128, 64 stays 64. n must not exceed 2^30, the
    // largest power of two an int holds.
    int p = 1;
    while (p < n)
        p <<= 1;
    return p;
}

DX8Renderer& GetTextureRenderer()
{
    auto* renderer = dynamic_cast<DX8Renderer*>(&RendererSubsystem::Get());
    QEL_ASSERT_MSG(renderer != nullptr, "Textures need the platform renderer");
    // Quads held back for reordering are drawn with the textures as they are now.
    renderer->DrawHeldQuads();
    return *renderer;
}

std::unique_ptr<Host::Gpu::Texture> CreateDeviceTexture(int w, int h, int levels, Host::Gpu::Format format,
                                                        bool renderTarget)
{
    Host::Gpu::Device& device = GetTextureRenderer().GetCurrentDevice();
    // Every failed try frees textures before the next one. Without a texture manager the tries
    // simply repeat, and after the fourth failure the loop falls through to the fatal error.
    for (int attempt = 0; attempt < 4; ++attempt) {
        if (std::unique_ptr<Host::Gpu::Texture> texture = device.NewTexture(w, h, levels, format, renderTarget))
            return texture;
        if (TextureManager* manager = TextureManager::InstanceIfExists())
            manager->UnloadUnreferenced(25);
    }
    Win32::ProgramStart::EndIfStarting("Failed to create Direct3D texture: not enough memory");
    QEL_PANIC("Failed to create Direct3D texture: not enough memory");
}

PlainTexture::~PlainTexture() = default;

int PlainTexture::GetMemorySize() const
{
    // The pixel copy is a second image in main memory, so it is added to the base figure.
    return Texture::GetMemorySize() + (m_pixels ? m_pixels->GetMemorySize() : 0);
}

Color PlainTexture::GetPixel(int x, int y) const
{
    // Without a pixel copy every position reads as opaque white, whatever the texture shows.
    return m_pixels ? m_pixels->GetPixel(x, y) : Color(0xFFFFFFFFu);
}

void PlainTexture::Create(const MemoryTexture& image, int flags)
{
    // This comes first because it drops any earlier pixel copy; one stored before the call would
    // be lost.
    MakeDeviceTexture(image, flags);
    if (flags & TexturePixelAccess) {
        m_pixels = std::make_unique<MemoryTexture>();
        *m_pixels = image;
    }
}

void PlainTexture::Create(MemoryTexture&& image, int flags)
{
    // The upload reads the image, so the image may only be moved from afterwards.
    MakeDeviceTexture(image, flags);
    if (flags & TexturePixelAccess) {
        m_pixels = std::make_unique<MemoryTexture>();
        *m_pixels = std::move(image);
    }
}

void PlainTexture::MakeDeviceTexture(const MemoryTexture& image, int flags)
{
    // The old texture goes before the new one is made, so the device need not hold both at once. A
    // texture created again without TexturePixelAccess also loses its old pixel copy.
    m_texture.reset();
    m_pixels.reset();
    width = image.GetWidth();
    height = image.GetHeight();
    format = PickSupportedFormat(image.GetFormat());
    horizontalScale = image.horizontalScale;
    verticalScale = image.verticalScale;
    // width and height stay those of the picture: one of 100 x 60 lies in a texture of 128 x 64.
    allocatedWidth = NextPowerOfTwo(width);
    allocatedHeight = NextPowerOfTwo(height);

    const int fullChain = Host::Gpu::FullMipChain(allocatedWidth, allocatedHeight);
    const bool mipMaps = flags & TextureMipMaps;
    const bool generate = mipMaps && image.GetLevelCount() < 2;
    // Without TextureMipMaps there is one level, even if the image has more. An image with 3
    // levels keeps those 3, cut to the full chain if longer; one with a single level gets the full
    // chain.
    const int levels = !mipMaps ? 1 : generate ? fullChain : std::min(image.GetLevelCount(), fullChain);

    m_texture = CreateDeviceTexture(allocatedWidth, allocatedHeight, levels, GetDeviceFormat(format), false);
    Host::Gpu::Device& device = GetTextureRenderer().GetCurrentDevice();
    // When the chain is to be generated, only level 0 comes from the image. It must be uploaded
    // first, as the levels below are derived from it.
    for (int level = 0; level < (generate ? 1 : levels); ++level)
        UploadLevel(device, image, level);
    if (generate && !UploadMipChain(device, image))
        device.BuildMipChain(*m_texture);
}

bool PlainTexture::UploadMipChain(Host::Gpu::Device& device, const MemoryTexture& image)
{
    // The rows are copied below as raw 4-byte texels, so both the image and the device texture
    // must be RGBA8.
    if (image.GetFormat() != FormatRGBA8 || format != FormatRGBA8)
        return false;
    // Level 0 as the device holds it: the picture in the top-left corner, the padding transparent.
    const int copyW = std::min(image.GetAllocatedWidth(), allocatedWidth);
    const int copyH = std::min(image.GetAllocatedHeight(), allocatedHeight);
    std::vector<uint32_t> padded(size_t(allocatedWidth) * size_t(allocatedHeight), 0);
    const uint8_t* data = image.GetLevelData(0);
    // Copied row by row because the strides differ: the image steps by its pitch in bytes, the
    // padded picture by allocatedWidth texels.
    for (int y = 0; y < copyH; ++y)
        std::memcpy(padded.data() + size_t(y) * size_t(allocatedWidth),
                    data + size_t(y) * size_t(image.GetPitch()), size_t(copyW) * 4);
    Host::Gpu::MipChain chain(std::move(padded), allocatedWidth, allocatedHeight);
    // Level 0 is already on the device, so the chain is advanced before each upload.
    for (int level = 1; level < m_texture->Levels() && chain.Next(); ++level) {
        const bool uploaded = device.Upload(*m_texture, level, {0, 0, chain.Width(), chain.Height()}, chain.Texels(),
                                            chain.Width() * 4);
        QEL_ASSERT_MSG(uploaded, "Failed to load direct3D texture");
    }
    return true;
}

void PlainTexture::UploadLevel(Host::Gpu::Device& device, const MemoryTexture& image, int level)
{
    // The image's level and the device's may differ either way: the device's is padded to powers
    // of two, while a DXT image keeps whole 4 x 4 blocks, so one 1 or 2 pixels wide or high is
    // wider or higher than its texture. The picture lies in the top-left corner of both: copy
    // what both hold.
    const int w = std::max(1, image.GetAllocatedWidth() >> level);
    // A side never shrinks below 1: at level 2, 8 x 2 gives 2 x 1, not 2 x 0.
    const int h = std::max(1, image.GetAllocatedHeight() >> level);
    const int copyW = std::min(w, std::max(1, allocatedWidth >> level));
    const int copyH = std::min(h, std::max(1, allocatedHeight >> level));
    const uint8_t* data = image.GetLevelData(level);
    const size_t size = size_t(image.GetLevelSize(level));
    bool uploaded = false;
    if (image.GetFormat() == format) {
        // The pitch follows the image's row width w, not copyW, so that rows wider than the copied
        // part are stepped over whole: 64 texels of 16 bits make 128 bytes.
        uploaded = device.Upload(*m_texture, level, {0, 0, copyW, copyH}, data, GetBitsPerPixel(format) * w / 8);
    } else {
        // The device lacks the image's format: convert to 32-bit pixels.
        int columns = 0, rows = 0;
        MemoryTexture::LevelExtent(image.GetFormat(), image.GetAllocatedWidth(), image.GetAllocatedHeight(), level,
                                   columns, rows);
        // The formats differ only where PickSupportedFormat chose RGBA8 instead, so 32-bit texels
        // always suit the texture here. The rows are packed, hence the pitch of copyW * 4.
        std::vector<uint32_t> pixels(size_t(copyW) * size_t(copyH));
        for (int y = 0; y < copyH; ++y)
            for (int x = 0; x < copyW; ++x)
                pixels[size_t(y) * size_t(copyW) + size_t(x)] =
                    MemoryTexture::ReadPixel(image.GetFormat(), data, size, columns, rows, x, y);
        uploaded = device.Upload(*m_texture, level, {0, 0, copyW, copyH}, pixels.data(), copyW * 4);
    }
    QEL_ASSERT_MSG(uploaded, "Failed to load direct3D texture");
}

} // namespace Qel::Win32
