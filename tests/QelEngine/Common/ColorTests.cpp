/*
 * Checks a color packed into 32 bits, with alpha in the highest byte and blue in the lowest. It
 * covers building colors from bytes, floats and 16-bit pixels, multiplying two of them, and
 * blending along a line or a curve. The tables give exact results, so they also fix the rounding,
 * which a change in the arithmetic could shift by one step.
 */
#include "QelEngine/Common/Color.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace Qel;

TEST(ColorTest, PackingAndByteOrder)
{
    // Alpha comes first in the constructor, but last in Set further down.
    const Color c(0x11, 0x22, 0x33, 0x44);
    EXPECT_EQ(c.value, 0x11223344u);
    EXPECT_EQ(c.GetAlpha(), 0x11);
    EXPECT_EQ(c.GetRed(), 0x22);
    EXPECT_EQ(c.GetGreen(), 0x33);
    EXPECT_EQ(c.GetBlue(), 0x44);
    unsigned char bytes[4];
    std::memcpy(bytes, &c, 4);
    EXPECT_EQ(bytes[0], 0x44); // blue, green, red, alpha in memory
    EXPECT_EQ(bytes[3], 0x11);
    static_assert(sizeof(Color) == 4);

    struct SetCase {
        float r, g, b, a;
        uint32_t expected;
    };
    // Each channel is scaled by 255 and cut, not rounded: 0.5 gives 127.5 and so 7F, 0.25 gives
    // 63.75 and so 3F, and 0.999 gives 254.7 and so FE.
    const SetCase sets[] = {
        {1, 1, 1, 1, 0xFFFFFFFFu},
        {0.5f, 0.25f, 0, 1, 0xFF7F3F00u},
        {0.999f, 0, 0, 0, 0x00FE0000u},
        // Out of range clamps instead of wrapping; NaN counts as 0.
        {2.0f, 0, 0, 1, 0xFFFF0000u},
        {-0.5f, 1e30f, 0, -1e30f, 0x0000FF00u},
        {std::nanf(""), 0, 1.5f, 0.5f, 0x7F0000FFu},
    };
    for (const SetCase& s : sets) {
        Color out;
        out.Set(s.r, s.g, s.b, s.a);
        EXPECT_EQ(out.value, s.expected) << std::hex << s.expected;
    }
}

TEST(ColorTest, Modulate)
{
    struct Case {
        uint32_t a, b, expected;
    };
    // The rows fit (a * b + 255) >> 8 for each channel. FE by FE is 64516 + 255, which shifts down
    // to FD, and 01 by 01 is 256, which gives 01. A plain division by 255 would turn the last row
    // into 0.
    const Case cases[] = {
        {0xFFFFFFFF, 0x12345678, 0x12345678},
        {0x12345678, 0xFFFFFFFF, 0x12345678},
        {0x80FF0000, 0xFF808080, 0x80800000},
        {0x00000000, 0xFEFEFEFE, 0x00000000},
        {0xFEFEFEFE, 0xFEFEFEFE, 0xFDFDFDFD},
        {0x01010101, 0x01010101, 0x01010101},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Color::Modulate(c.a, c.b).value, c.expected) << std::hex << c.a << " * " << c.b;
}

TEST(ColorTest, SixteenBitPixels)
{
    struct Case {
        Color (*convert)(uint16_t);
        uint16_t word;
        uint32_t expected;
    };
    // Short channels are widened so that the largest color value becomes FF. In 565, 0x0021 has
    // green 1 and blue 1, giving 04 and 08. The highest bit of a packed word selects its layout:
    // when set, the pixel is opaque with five bits per color, so 0x8400 has red 1, giving 08. When
    // clear, three bits of alpha and four per color follow, and alpha goes in steps of 36: 1 gives
    // 24 and 7 gives FC, not FF.
    const Case cases[] = {
        {&Color::FromARGB4444, 0xF0A5, 0xFF00AA55},
        {&Color::FromARGB4444, 0x0000, 0x00000000},
        {&Color::FromRGB565, 0xFFFF, 0xFFFFFFFF},
        {&Color::FromRGB565, 0xF800, 0xFFFF0000},
        {&Color::FromRGB565, 0x0021, 0xFF000408},
        {&Color::FromPacked16, 0xFFFF, 0xFFFFFFFF},
        {&Color::FromPacked16, 0x8400, 0xFF080000},
        {&Color::FromPacked16, 0x7FFF, 0xFCFFFFFF},
        {&Color::FromPacked16, 0x1F00, 0x24FF0000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.convert(c.word).value, c.expected) << std::hex << c.word;
}

TEST(ColorTest, LerpColor)
{
    struct Case {
        uint32_t from, to;
        float t;
        uint32_t expected;
    };
    // Fractions are cut here too: halfway from 00 to FF is 127.5 and gives 7F.
    const Case cases[] = {
        {0xFF000000, 0xFFFFFFFF, 0.5f, 0xFF7F7F7F},
        {0x12345678, 0x87654321, 1.0f, 0x87654321},
        {0x12345678, 0x87654321, 0.0f, 0x12345678},
        {0x12345678, 0x87654321, 7.0f, 0x87654321},   // t clamped
        {0x12345678, 0x87654321, -3.0f, 0x12345678},
        {0x00102030, 0xFF102030, 0.5f, 0x7F102030},   // alpha only
        {0xABCDEF01, 0xABCDEF01, 0.3f, 0xABCDEF01},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LerpColor(c.from, c.to, c.t).value, c.expected) << std::hex << c.from << " " << c.to << " " << c.t;
}

TEST(ColorTest, CatmullRomColorClampsEachChannel)
{
    const Color c0 = 0x00000000, c1 = 0x10FF2000, c2 = 0x8000FF40, c3 = 0xFFFFFFFF;
    // At both ends the curve passes exactly through the inner two colors, whatever the outer two
    // are.
    EXPECT_EQ(CatmullRomColor(c0, c1, c2, c3, 0.0f), c1);
    EXPECT_EQ(CatmullRomColor(c0, c1, c2, c3, 1.0f), c2);
    // Overshoot past 255 and below 0 is clamped.
    const Color over = CatmullRomColor(0x00000000, 0x000000F0, 0x000000FF, 0x00000000, 0.5f);
    // Halfway the curve is (9 * 240 + 9 * 255 - 0 - 0) / 16, about 278.
    EXPECT_EQ(over.GetBlue(), 255);
    const Color under = CatmullRomColor(0x000000FF, 0x00000005, 0x00000000, 0x000000FF, 0.5f);
    // Here it is (9 * 5 + 9 * 0 - 255 - 255) / 16, about -29.
    EXPECT_EQ(under.GetBlue(), 0);
}
