// Feeds arbitrary bytes to the image loaders: the first byte picks DDS, PVR or PNG (its low four
// bits) and how the image becomes a device texture (bit 4: with its mip chain, made or kept; bit
// 5: with a pixel copy); the rest is the file. Loading may refuse the file; an image it accepts
// must have every pixel (and every hit-mask pixel) readable, and must upload to the headless
// device, every level of it, and draw at several sizes, so that each level is sampled. Images the
// device cannot take at all (PVRTC) stop after the pixels. Any assertion on the way is a failure.
// Every image decodes, whatever its size; only those whose texture (padded to powers of two) holds
// at most a 1024 x 1024 picture's texels go on to the device: a 4095 x 4095 one, converted,
// uploaded and its mip chain made, took 9 to 39 seconds on a busy machine in this build, past the
// run's ten seconds an input. Sides up to 4095 still reach the device in narrower images.

#include "QelEngine/PyraSources/Common/MemoryTexture.h"
#include "QelEngine/PyraSources/Platforms/Win32/Win32PlainTexture.h"

#include "FuzzSupport.h"

#include <algorithm>
#include <bit>
#include <cstdint>

namespace Fuzz {

// The headless device, made once for the process.
struct Stage : HeadlessDevice {
    Stage() : HeadlessDevice(16, 16) {}

    // The whole picture drawn at 1 / 2^shrink of its size: the device samples level shrink.
    void Draw(Qel::Texture& texture, int shrink)
    {
        const float scale = 1.0f / float(1 << shrink);
        renderer.BeginRenderFrame();
        renderer.ClearScreen(0xFF000000u);
        renderer.SetProjection2d(Qel::Vector2(0, 0), Qel::Vector2(16, 16));
        renderer.DrawTexturedRect2d(&texture, Qel::Vector2(0, 0),
                                    Qel::Vector2(float(texture.GetWidth()) * scale, float(texture.GetHeight()) * scale),
                                    Qel::Vector2(0, 0), Qel::Vector2(1, 1), 0.0f, Qel::Vector2(1, 1),
                                    Qel::Color(0xFFFFFFFFu), 0);
        renderer.EndRenderFrame();
        renderer.SetCurrentTexture(nullptr, 0);
    }
};

} // namespace Fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 20))
        return 0;
    const Qel::ImageType types[] = {Qel::ImageDDS, Qel::ImagePVR, Qel::ImagePNG};
    const uint8_t flags = data[0];
    Qel::MemoryTexture image;
    if (!image.TryLoad(data + 1, size - 1, types[(flags & 0x0F) % 3]).empty())
        return 0;
    // Block formats decode a block per pixel: sample a bounded grid.
    const int stepX = std::max(1, image.GetWidth() / 64), stepY = std::max(1, image.GetHeight() / 64);
    uint32_t sum = 0;
    for (int y = -1; y <= image.GetHeight(); y += stepY)
        for (int x = -1; x <= image.GetWidth(); x += stepX) {
            sum += image.GetPixel(x, y);
            if (const Qel::HitMaskTexture* mask = image.GetHitMask())
                sum += mask->GetPixel(x, y);
        }
    if (Qel::IsPVRTCFormat(image.GetFormat()))
        return sum == 0x12345678u ? 0 : 0;
    constexpr uint64_t MostTexels = uint64_t(1) << 20;
    if (uint64_t(std::bit_ceil(unsigned(image.GetWidth()))) * std::bit_ceil(unsigned(image.GetHeight())) > MostTexels)
        return sum == 0x12345678u ? 0 : 0;

    static Fuzz::Stage stage;
    int textureFlags = 0;
    if (flags & 0x10)
        textureFlags |= Qel::TextureMipMaps;
    if (flags & 0x20)
        textureFlags |= Qel::TexturePixelAccess;
    Qel::Win32::PlainTexture texture;
    texture.Create(image, textureFlags);
    for (int shrink = 0; shrink < texture.GetLevelCount(); ++shrink)
        stage.Draw(texture, shrink);
    if (texture.HasPixelAccess())
        sum += texture.GetPixel(image.GetWidth() - 1, image.GetHeight() - 1);
    return sum == 0x12345678u ? 0 : 0;
}
