/*
 * Converts, multiplies and blends packed colours in integer arithmetic, one byte-wide channel at a
 * time. The 16-bit conversions widen short fields to bytes, while the blending functions loop over
 * shifts 0, 8, 16 and 24, so alpha is treated like the other channels.
 */
#include "QelEngine/Common/Color.h"

#include "QelEngine/Common/MathUtils.h"

#include <algorithm>

namespace Qel {

namespace {

uint32_t Channel(uint32_t c, int shift)
{
    return (c >> shift) & 0xFFu;
}

uint32_t TruncatedByte(float v)
{
    // Out-of-range values clamp to the channel's range (NaN gives 0), so an over-bright or
    // negative channel never wraps around.
    const float scaled = v * 255.0f;
    // Negated so that NaN, which fails every ordered comparison, takes this branch too.
    if (!(scaled > 0.0f))
        return 0;
    if (scaled >= 255.0f)
        return 255;
    return static_cast<uint32_t>(scaled);
}

} // namespace

void Color::Set(float r, float g, float b, float a)
{
    value = TruncatedByte(a) << 24 | TruncatedByte(r) << 16 | TruncatedByte(g) << 8 | TruncatedByte(b);
}

Color Color::Modulate(Color a, Color b)
{
    if (a.value == 0xFFFFFFFFu)
        return b;
    if (b.value == 0xFFFFFFFFu)
        return a;
    uint32_t out = 0;
    // Adding 255 makes a full channel neutral: 255 * 128 + 255 = 32895, and >> 8 gives 128.
    // Without it, 255 times 255 would give 254.
    for (int shift = 0; shift < 32; shift += 8)
        out |= ((Channel(a.value, shift) * Channel(b.value, shift) + 255u) >> 8) << shift;
    return out;
}

Color Color::FromARGB4444(uint16_t v)
{
    // Times 17 repeats the nibble in both halves of the byte: 0x8 becomes 0x88 and 0xF becomes
    // 255.
    return Color(uint8_t(((v >> 12) & 0xF) * 17), uint8_t(((v >> 8) & 0xF) * 17), uint8_t(((v >> 4) & 0xF) * 17),
                 uint8_t((v & 0xF) * 17));
}

Color Color::FromRGB565(uint16_t v)
{
    // Both scales reach full range: 31 * 33 / 4 = 255 and 63 * 65 / 16 = 255.
    return Color(255, uint8_t(((v >> 11) & 0x1F) * 33 / 4), uint8_t(((v >> 5) & 0x3F) * 65 / 16),
                 uint8_t((v & 0x1F) * 33 / 4));
}

Color Color::FromPacked16(uint16_t v)
{
    if (v & 0x8000)
        return Color(255, uint8_t(((v >> 10) & 0x1F) * 33 / 4), uint8_t(((v >> 5) & 0x1F) * 33 / 4),
                     uint8_t((v & 0x1F) * 33 / 4));
    // The highest alpha in this form is 7 * 36 = 252.
    return Color(uint8_t(((v >> 12) & 0x7) * 36), uint8_t(((v >> 8) & 0xF) * 17), uint8_t(((v >> 4) & 0xF) * 17),
                 uint8_t((v & 0xF) * 17));
}

Color LerpColor(Color from, Color to, float t)
{
    if (from == to)
        return from;
    t = std::clamp(t, 0.0f, 1.0f);
    // The weight runs from 0 to 256, so t = 1 yields the target exactly: c * 256 >> 8 = c.
    const uint32_t w = static_cast<uint32_t>(t * 256.0f);
    if ((from.value & 0x00FFFFFFu) == (to.value & 0x00FFFFFFu)) {
        const uint32_t alpha = (Channel(to.value, 24) * w + Channel(from.value, 24) * (256 - w)) >> 8;
        return (from.value & 0x00FFFFFFu) | alpha << 24;
    }
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
        out |= ((Channel(to.value, shift) * w + Channel(from.value, shift) * (256 - w)) >> 8) << shift;
    return out;
}

Color CatmullRomColor(Color c0, Color c1, Color c2, Color c3, float t)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const float v = CatmullRom(t, float(Channel(c0.value, shift)), float(Channel(c1.value, shift)),
                                   float(Channel(c2.value, shift)), float(Channel(c3.value, shift)));
        // Clamped while still a float, because converting a float outside int's range is
        // undefined.
        const int truncated = static_cast<int>(std::clamp(v, -1.0f, 256.0f));
        out |= static_cast<uint32_t>(std::clamp(truncated, 0, 255)) << shift;
    }
    return out;
}

} // namespace Qel
