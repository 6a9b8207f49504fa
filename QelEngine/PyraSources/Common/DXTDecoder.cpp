/*
 * Finds one pixel by arithmetic alone: the helper template turns x and y into a block address and
 * a pixel number from 0 to 15, and the functions above it decode just that pixel. In the 16-byte
 * formats the alpha half comes first and replaces the alpha of the colour half. Nothing is kept
 * between calls.
 */
#include "QelEngine/PyraSources/Common/DXTDecoder.h"

#include "QelEngine/Common/Log.h"
#include "QelEngine/PyraSources/Common/TextureFormat.h"

#include "Host/Os/Bytes.h"

namespace Qel {
namespace {

struct Rgb {
    int r, g, b;
};

// The added quotient stretches each channel to the full range: red 31 gives 248 + 7 = 255, and 0
// stays 0.
Rgb Expand565(uint16_t c)
{
    const int r5 = c >> 11, g6 = (c >> 5) & 0x3F, b5 = c & 0x1F;
    return {r5 * 8 + r5 / 4, g6 * 4 + g6 / 16, b5 * 8 + b5 / 4};
}

// The colour of one pixel (0..15, row by row) of a colour block.
Color DecodeColourBlock(const uint8_t* block, int pixel, bool threeColourMode)
{
    const uint16_t c0 = Host::Os::LoadLE16(block), c1 = Host::Os::LoadLE16(block + 2);
    const Rgb a = Expand565(c0), b = Expand565(c1);
    const int index = (block[4 + pixel / 4] >> (2 * (pixel % 4))) & 3;
    const auto make = [](int r, int g, int bl) { return Color(0xFF, uint8_t(r), uint8_t(g), uint8_t(bl)); };
    switch (index) {
    case 0: return make(a.r, a.g, a.b);
    case 1: return make(b.r, b.g, b.b);
    case 2:
        // The raw 16-bit words are compared, not the expanded colours. In this order index 2 is
        // the midpoint and index 3 is transparent.
        if (threeColourMode && c0 <= c1)
            return make((a.r + b.r) / 2, (a.g + b.g) / 2, (a.b + b.b) / 2);
        return make((2 * a.r + b.r) / 3, (2 * a.g + b.g) / 3, (2 * a.b + b.b) / 3);
    default:
        if (threeColourMode && c0 <= c1)
            return Color(0u);
        return make((a.r + 2 * b.r) / 3, (a.g + 2 * b.g) / 3, (a.b + 2 * b.b) / 3);
    }
}

int Dxt5Alpha(const uint8_t* block, int pixel)
{
    const int a0 = block[0], a1 = block[1];
    int values[8] = {a0, a1};
    if (a0 > a1) {
        // Adding 3 before dividing by 7 rounds to nearest: for 255 and 0 the first step is 1533 /
        // 7 = 219.
        for (int i = 1; i <= 6; ++i)
            values[i + 1] = ((7 - i) * a0 + i * a1 + 3) / 7;
    } else {
        for (int i = 1; i <= 4; ++i)
            values[i + 1] = ((5 - i) * a0 + i * a1 + 2) / 5;
        values[6] = 0;
        values[7] = 255;
    }
    // The indices form two 24-bit groups of eight pixels: pixel 10 reads bytes 5 to 7, shifted by
    // 6.
    const uint32_t bits = Host::Os::LoadLE24(block + 2 + 3 * (pixel / 8));
    return values[(bits >> (3 * (pixel % 8))) & 7];
}

Color WithAlpha(Color c, int alpha)
{
    return Color((c.value & 0x00FFFFFFu) | uint32_t(alpha) << 24);
}

} // namespace

template <int Format>
Color GetPixelFromDXTImageHelper(int x, int y, const uint8_t* blocks, int width, int height)
{
    if (width % 4 != 0 || height % 4 != 0)
        QEL_PANIC("GetPixelFromDXTImageHelper(): DXT image width and height must be divisible by 4");
    if (x < 0 || y < 0 || x >= width || y >= height)
        QEL_PANIC("GetPixelFromDXTImageHelper(): Pixel coordinate out of image bounds");
    constexpr int blockBytes = Format == FormatDXT1 ? 8 : 16;
    // With width 16, pixel (5, 9) lies in block 4 * 2 + 1 = 9, as pixel 5 of it.
    const uint8_t* block = blocks + size_t((width / 4) * (y / 4) + x / 4) * blockBytes;
    const int pixel = (y % 4) * 4 + x % 4;
    if constexpr (Format == FormatDXT1) {
        return DecodeColourBlock(block, pixel, true);
    } else if constexpr (Format == FormatDXT3) {
        // Multiplying by 17 maps 0..15 exactly onto 0..255.
        const int nibble = (Host::Os::LoadLE16(block + 2 * (pixel / 4)) >> (4 * (pixel % 4))) & 0xF;
        return WithAlpha(DecodeColourBlock(block + 8, pixel, false), nibble * 17);
    } else {
        return WithAlpha(DecodeColourBlock(block + 8, pixel, false), Dxt5Alpha(block, pixel));
    }
}

// The template's body is visible only here, so other sources can link only to these
// instantiations.
template Color GetPixelFromDXTImageHelper<FormatDXT1>(int, int, const uint8_t*, int, int);
template Color GetPixelFromDXTImageHelper<FormatDXT3>(int, int, const uint8_t*, int, int);
template Color GetPixelFromDXTImageHelper<FormatDXT5>(int, int, const uint8_t*, int, int);

} // namespace Qel
