// PVRTC pixel lookup. Each 64-bit block holds a modulation word and a colour word with two
// low-resolution colours A and B; a pixel blends the bilinearly upscaled A and B images by its
// modulation value. Only the blocks around the pixel are read.

#include "QelEngine/PyraSources/Common/DXTDecoder.h"

#include "Host/Os/Bytes.h"

#include <algorithm>

namespace Qel {
namespace {

constexpr int FourLevels[4] = {0, 3, 5, 8};
constexpr int PunchThroughLevels[4] = {0, 4, 4, 8};

// Channels of a block colour: red, green and blue in 5 bits, alpha in 4.
struct BlockColour {
    int r, g, b, a;
};

BlockColour ColourA(uint32_t word)
{
    if (word & 0x8000u)
        return {int((word >> 10) & 0x1F), int((word >> 5) & 0x1F), int((word & 0x1E) | ((word & 0x1E) >> 4)), 0xF};
    return {int(((word & 0xF00) >> 7) | ((word & 0xF00) >> 11)), int(((word & 0xF0) >> 3) | ((word & 0xF0) >> 7)),
            int(((word & 0xE) << 1) | ((word & 0xE) >> 2)), int((word & 0x7000) >> 11)};
}

BlockColour ColourB(uint32_t word)
{
    if (word & 0x80000000u)
        return {int((word >> 26) & 0x1F), int((word >> 21) & 0x1F), int((word >> 16) & 0x1F), 0xF};
    return {int(((word & 0xF000000) >> 23) | ((word & 0xF000000) >> 27)),
            int(((word & 0xF00000) >> 19) | ((word & 0xF00000) >> 23)),
            int(((word & 0xF0000) >> 15) | ((word & 0xF0000) >> 19)), int((word & 0x70000000) >> 27)};
}

// Block index in Morton order: y takes the low bit of each pair; the longer side's excess bits
// follow above.
uint32_t Twiddle(int blocksX, int blocksY, int x, int y)
{
    const int minSide = std::min(blocksX, blocksY);
    uint32_t result = 0, bit = 1, shift = 0;
    for (int source = 1; source < minSide; source <<= 1, bit <<= 2, ++shift) {
        if (y & source)
            result |= bit;
        if (x & source)
            result |= bit << 1;
    }
    return result | uint32_t(std::max(x, y) >> shift) << (2 * shift);
}

class PvrtcImage {
public:
    PvrtcImage(const uint8_t* data, int width, int height, int bpp)
        : m_data(data), m_width(width), m_height(height), m_blockWidth(bpp == 2 ? 8 : 4),
          m_blocksX(std::max(width / m_blockWidth, 2)), m_blocksY(std::max(height / 4, 2))
    {
    }

    Color Pixel(int x, int y) const
    {
        // Colours: the four blocks whose centres surround the pixel, edges clamped.
        const int sx = std::clamp(x - m_blockWidth / 2, 0, m_width - 1);
        const int sy = std::clamp(y - 2, 0, m_height - 1);
        const int bx0 = sx / m_blockWidth, by0 = sy / 4;
        const int bx1 = std::min(bx0 + 1, m_blocksX - 1), by1 = std::min(by0 + 1, m_blocksY - 1);
        const int fx = sx - bx0 * m_blockWidth, fy = sy - by0 * 4;
        const int weights[4] = {(m_blockWidth - fx) * (4 - fy), fx * (4 - fy), (m_blockWidth - fx) * fy, fx * fy};
        const uint32_t words[4] = {ColourWord(bx0, by0), ColourWord(bx1, by0), ColourWord(bx0, by1),
                                   ColourWord(bx1, by1)};
        BlockColour a{0, 0, 0, 0}, b{0, 0, 0, 0};
        for (int i = 0; i < 4; ++i) {
            const BlockColour ca = ColourA(words[i]), cb = ColourB(words[i]);
            a = {a.r + ca.r * weights[i], a.g + ca.g * weights[i], a.b + ca.b * weights[i], a.a + ca.a * weights[i]};
            b = {b.r + cb.r * weights[i], b.g + cb.g * weights[i], b.b + cb.b * weights[i], b.a + cb.a * weights[i]};
        }

        bool punchThrough = false;
        const int m = Modulation(x, y, punchThrough);
        const int n = m_blockWidth * 4 * 8; // weights and modulation
        const auto channel5 = [&](int ca, int cb) { return uint8_t((ca * (8 - m) + cb * m) * 33 / (4 * n)); };
        const int alpha = punchThrough ? 0 : (a.a * (8 - m) + b.a * m) * 17 / n;
        return Color(uint8_t(alpha), channel5(a.r, b.r), channel5(a.g, b.g), channel5(a.b, b.b));
    }

private:
    const uint8_t* Block(int bx, int by) const { return m_data + size_t(Twiddle(m_blocksX, m_blocksY, bx, by)) * 8; }
    uint32_t ColourWord(int bx, int by) const { return Host::Os::LoadLE32(Block(bx, by) + 4); }

    // The pixel's modulation weight of B, 0..8.
    int Modulation(int x, int y, bool& punchThrough) const
    {
        const uint8_t* block = Block(x / m_blockWidth, y / 4);
        const uint32_t bits = Host::Os::LoadLE32(block);
        const bool mode = Host::Os::LoadLE32(block + 4) & 1;
        const int lx = x % m_blockWidth, ly = y % 4;
        if (m_blockWidth == 4) {
            const int v = (bits >> (2 * (ly * 4 + lx))) & 3;
            if (!mode)
                return FourLevels[v];
            punchThrough = v == 2;
            return PunchThroughLevels[v];
        }
        if (!mode)
            return (bits >> (ly * 8 + lx)) & 1 ? 8 : 0;
        if (((x ^ y) & 1) == 0)
            return StoredValue(x, y);
        // Interpolated from the stored neighbours, as the block's mode flags say.
        const int left = StoredValue(x > 0 ? x - 1 : x + 1, y);
        const int right = StoredValue(x + 1 < m_width ? x + 1 : x - 1, y);
        const int up = StoredValue(x, y > 0 ? y - 1 : y + 1);
        const int down = StoredValue(x, y + 1 < m_height ? y + 1 : y - 1);
        if (bits & 1)
            return bits & (1u << 20) ? (up + down + 1) / 2 : (left + right + 1) / 2;
        return (left + right + up + down + 2) / 4;
    }

    // The value of a pixel stored in its block (an even position of a 2-bit-per-pixel block).
    int StoredValue(int x, int y) const
    {
        x = std::clamp(x, 0, std::max(m_width, m_blockWidth) - 1);
        y = std::clamp(y, 0, std::max(m_height, 4) - 1);
        const uint8_t* block = Block(x / m_blockWidth, y / 4);
        uint32_t bits = Host::Os::LoadLE32(block);
        const bool mode = Host::Os::LoadLE32(block + 4) & 1;
        const int lx = x % 8, ly = y % 4;
        if (!mode)
            return (bits >> (ly * 8 + lx)) & 1 ? 8 : 0;
        // Bits 0 and 20 double as mode flags; their pixels take bits 1 and 21 instead.
        bits = (bits & ~1u) | ((bits >> 1) & 1u);
        bits = (bits & ~(1u << 20)) | ((bits >> 1) & (1u << 20));
        const int index = (ly * 8 + lx) / 2;
        return FourLevels[(bits >> (2 * index)) & 3];
    }

    const uint8_t* m_data;
    int m_width, m_height, m_blockWidth, m_blocksX, m_blocksY;
};

} // namespace

Color GetPixelFromPVRTCImage(int x, int y, const uint8_t* data, int width, int height, int bitsPerPixel)
{
    return PvrtcImage(data, width, height, bitsPerPixel).Pixel(x, y);
}

int GetPVRTCDataSize(int width, int height, int bitsPerPixel)
{
    const int blockWidth = bitsPerPixel == 2 ? 8 : 4;
    return std::max(width / blockWidth, 2) * std::max(height / 4, 2) * 8;
}

} // namespace Qel
