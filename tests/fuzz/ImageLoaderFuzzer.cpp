// Feeds arbitrary bytes to the image loaders: the first byte picks DDS, PVR or PNG, the rest is the
// file. Loading must refuse or accept without reading out of bounds, and every pixel of an accepted
// image (and of its hit mask) must be readable.

#include "QelEngine/PyraSources/Common/MemoryTexture.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 20))
        return 0;
    const Qel::ImageType types[] = {Qel::ImageDDS, Qel::ImagePVR, Qel::ImagePNG};
    Qel::MemoryTexture image;
    if (!image.TryLoad(data + 1, size - 1, types[data[0] % 3]).empty())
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
    return sum == 0x12345678u ? 0 : 0;
}
