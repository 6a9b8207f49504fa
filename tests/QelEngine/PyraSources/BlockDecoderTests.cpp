// Single pixels of DXT and PVRTC images, against blocks with known colours.

#include "ImageFiles.h"

#include "QelEngine/PyraSources/Common/DXTDecoder.h"
#include "QelEngine/PyraSources/Common/MemoryTexture.h"

#include <gtest/gtest.h>

namespace Qel::Testing {
namespace {

// A colour block with the endpoints and the 2-bit index of every pixel (row by row).
Bytes ColourBlock(uint16_t c0, uint16_t c1, const int (&indices)[16])
{
    Bytes b = {uint8_t(c0), uint8_t(c0 >> 8), uint8_t(c1), uint8_t(c1 >> 8), 0, 0, 0, 0};
    for (int i = 0; i < 16; ++i)
        b[size_t(4 + i / 4)] |= uint8_t(indices[i] << (2 * (i % 4)));
    return b;
}

constexpr int Ramp[16] = {0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3};
constexpr uint16_t Red = 0xF800, Blue = 0x001F;

TEST(DXTDecoderTest, Dxt1FourAndThreeColourModes)
{
    // c0 > c1: two thirds between the endpoints.
    const Bytes four = ColourBlock(Red, Blue, Ramp);
    const uint32_t expectedFour[4] = {0xFFFF0000u, 0xFF0000FFu, 0xFFAA0055u, 0xFF5500AAu};
    // c0 < c1: the midpoint, then transparent black.
    const Bytes three = ColourBlock(Blue, Red, Ramp);
    const uint32_t expectedThree[4] = {0xFF0000FFu, 0xFFFF0000u, 0xFF7F007Fu, 0x00000000u};
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(uint32_t(GetPixelFromDXTImageHelper<FormatDXT1>(x, 2, four.data(), 4, 4)), expectedFour[x]);
        EXPECT_EQ(uint32_t(GetPixelFromDXTImageHelper<FormatDXT1>(x, 2, three.data(), 4, 4)), expectedThree[x]);
    }
    // Equal endpoints are the three-colour mode too.
    const Bytes equal = ColourBlock(0x1234, 0x1234, Ramp);
    EXPECT_EQ(uint32_t(GetPixelFromDXTImageHelper<FormatDXT1>(3, 0, equal.data(), 4, 4)), 0u);
}

TEST(DXTDecoderTest, Dxt3AndDxt5NeverHaveTransparentBlack)
{
    Bytes dxt3 = {0x10, 0x32, 0, 0, 0, 0, 0xFF, 0xFF}; // row 0 alpha nibbles 0, 1, 2, 3; row 3 all 15
    Append(dxt3, ColourBlock(Blue, Red, Ramp));
    EXPECT_EQ(uint32_t(GetPixelFromDXTImageHelper<FormatDXT3>(2, 0, dxt3.data(), 4, 4)), 0x225500AAu);
    EXPECT_EQ(uint32_t(GetPixelFromDXTImageHelper<FormatDXT3>(3, 0, dxt3.data(), 4, 4)), 0x33AA0055u);
    EXPECT_EQ(uint32_t(GetPixelFromDXTImageHelper<FormatDXT3>(1, 3, dxt3.data(), 4, 4)), 0xFFFF0000u);
}

TEST(DXTDecoderTest, Dxt5AlphaRamps)
{
    const std::pair<uint8_t, uint8_t> endpoints[] = {{255, 0}, {0, 255}};
    const int expected[2][8] = {{255, 0, 219, 182, 146, 109, 73, 36}, {0, 255, 51, 102, 153, 204, 0, 255}};
    for (int e = 0; e < 2; ++e) {
        // Pixels 0..7 take indices 0..7: 3 bits each over bytes 2-4 (rows 0 and 1).
        uint32_t bits = 0;
        for (int i = 0; i < 8; ++i)
            bits |= uint32_t(i) << (3 * i);
        Bytes block = {endpoints[e].first, endpoints[e].second, uint8_t(bits), uint8_t(bits >> 8),
                       uint8_t(bits >> 16), 0, 0, 0};
        Append(block, ColourBlock(0, 0, Ramp));
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(GetPixelFromDXTImageHelper<FormatDXT5>(i % 4, i / 4, block.data(), 4, 4).GetAlpha(),
                      expected[e][i])
                << e << ":" << i;
    }
}

TEST(DXTDecoderTest, BlocksLieRowByRow)
{
    // An 8 x 8 image of four blocks; block 3 (bottom right) is red.
    Bytes image;
    for (int i = 0; i < 4; ++i)
        Append(image, ColourBlock(i == 3 ? Red : Blue, 0, {}));
    EXPECT_EQ(uint32_t(GetPixelFromDXTImageHelper<FormatDXT1>(5, 6, image.data(), 8, 8)), 0xFFFF0000u);
    EXPECT_EQ(uint32_t(GetPixelFromDXTImageHelper<FormatDXT1>(3, 6, image.data(), 8, 8)), 0xFF0000FFu);
}

TEST(DXTDecoderDeathTest, SizesAndBoundsAreChecked)
{
    const Bytes block = ColourBlock(Red, Blue, Ramp);
    EXPECT_DEATH(GetPixelFromDXTImageHelper<FormatDXT1>(0, 0, block.data(), 6, 4), "divisible by 4");
    EXPECT_DEATH(GetPixelFromDXTImageHelper<FormatDXT1>(4, 0, block.data(), 4, 4), "out of image bounds");
}

TEST(DXTDecoderTest, MemoryTexturesAnswerZeroOutsideTheImageBeforeDecoding)
{
    // 6 x 6 is stored as 8 x 8: the padding pixel decodes, the memory texture answers 0.
    MemoryTexture image(6, 6, FormatDXT1, 1, 1, 1);
    for (int i = 0; i < 4; ++i)
        std::memcpy(image.GetLevelData(0) + 8 * i, ColourBlock(Red, 0, {}).data(), 8);
    EXPECT_EQ(uint32_t(image.GetPixel(6, 6)), 0u);
    EXPECT_EQ(uint32_t(image.GetPixel(5, 5)), 0xFFFF0000u);
    EXPECT_EQ(uint32_t(GetPixelFromDXTImageHelper<FormatDXT1>(6, 6, image.GetLevelData(0), 8, 8)), 0xFFFF0000u);
}

// PVRTC blocks: modulation word, then colour word (A in the low half, B in the high half).
Bytes PvrtcBlock(uint32_t modulation, uint32_t colours)
{
    Bytes b;
    Put32(b, 0, modulation);
    Put32(b, 4, colours);
    return b;
}

constexpr uint32_t WhiteABlackB = 0x8000FFFEu; // opaque white A, opaque black B, mode bit clear
constexpr uint32_t BlackABlackB = 0x80008000u;

TEST(PVRTCDecoderTest, ModulationBlendsColoursAAndB)
{
    // 8 x 8 at 4 bits per pixel: 2 x 2 blocks, all alike, so interpolation changes nothing.
    struct Case {
        uint32_t modulation;
        uint32_t colours;
        uint32_t expected;
    };
    const Case cases[] = {
        {0x00000000u, WhiteABlackB, 0xFFFFFFFFu},     // all A
        {0xFFFFFFFFu, WhiteABlackB, 0xFF000000u},     // all B
        {0x55555555u, WhiteABlackB, 0xFF9F9F9Fu},     // 5/8 A
        {0xAAAAAAAAu, WhiteABlackB | 1, 0x007F7F7Fu}, // punch-through: half way, alpha 0
        {0x55555555u, WhiteABlackB | 1, 0xFF7F7F7Fu}, // punch-through mode, index 1: half way
    };
    for (const Case& c : cases) {
        Bytes image;
        for (int i = 0; i < 4; ++i)
            Append(image, PvrtcBlock(c.modulation, c.colours));
        for (auto [x, y] : {std::pair{0, 0}, {3, 5}, {7, 7}})
            EXPECT_EQ(uint32_t(GetPixelFromPVRTCImage(x, y, image.data(), 8, 8, 4)), c.expected)
                << std::hex << c.modulation << " " << c.colours << " at " << x << "," << y;
    }
}

TEST(PVRTCDecoderTest, BlocksAreTwiddledAndEdgesClamp)
{
    // 8 x 8 at 4 bits per pixel: only block (1, 0), Morton index 2, is white.
    Bytes image;
    for (int i = 0; i < 4; ++i)
        Append(image, PvrtcBlock(0, i == 2 ? WhiteABlackB : BlackABlackB));
    EXPECT_EQ(uint32_t(GetPixelFromPVRTCImage(7, 0, image.data(), 8, 8, 4)), 0xFFFFFFFFu);
    EXPECT_EQ(uint32_t(GetPixelFromPVRTCImage(7, 1, image.data(), 8, 8, 4)), 0xFFFFFFFFu);
    EXPECT_EQ(uint32_t(GetPixelFromPVRTCImage(0, 7, image.data(), 8, 8, 4)), 0xFF000000u);
    // Between the centres of blocks (0, 0) and (1, 0): half white.
    EXPECT_EQ(uint32_t(GetPixelFromPVRTCImage(4, 0, image.data(), 8, 8, 4)), 0xFF7F7F7Fu);
}

TEST(PVRTCDecoderTest, TwoBitsPerPixelModes)
{
    // 16 x 16 at 2 bits per pixel: 2 x 4 blocks of 8 x 4, all alike.
    Bytes oneBit; // mode 0: one bit per pixel, pixel 0 in bit 0
    for (int i = 0; i < 8; ++i)
        Append(oneBit, PvrtcBlock(0x00000002u, WhiteABlackB));
    EXPECT_EQ(uint32_t(GetPixelFromPVRTCImage(0, 0, oneBit.data(), 16, 16, 2)), 0xFFFFFFFFu);
    EXPECT_EQ(uint32_t(GetPixelFromPVRTCImage(1, 0, oneBit.data(), 16, 16, 2)), 0xFF000000u);
    EXPECT_EQ(uint32_t(GetPixelFromPVRTCImage(9, 4, oneBit.data(), 16, 16, 2)), 0xFF000000u);
    EXPECT_EQ(uint32_t(GetPixelFromPVRTCImage(2, 0, oneBit.data(), 16, 16, 2)), 0xFFFFFFFFu);

    // Mode 1: stored pixels of value 3 (all B) everywhere; the others average them.
    Bytes interpolated;
    for (int i = 0; i < 8; ++i)
        Append(interpolated, PvrtcBlock(0xFFFFFFFEu, WhiteABlackB | 1));
    for (auto [x, y] : {std::pair{0, 0}, {1, 0}, {5, 6}, {15, 15}})
        EXPECT_EQ(uint32_t(GetPixelFromPVRTCImage(x, y, interpolated.data(), 16, 16, 2)), 0xFF000000u)
            << x << "," << y;
}

TEST(PVRTCDecoderTest, MemoryTexturesReadPvrtcPixels)
{
    Bytes data;
    for (int i = 0; i < 4; ++i)
        Append(data, PvrtcBlock(0, WhiteABlackB));
    MemoryTexture image;
    const Bytes file = MakePvr(8, 8, 25, 0, 0, data);
    ASSERT_EQ(image.TryLoad(file.data(), file.size(), ImagePVR), "");
    EXPECT_EQ(uint32_t(image.GetPixel(6, 2)), 0xFFFFFFFFu);
    EXPECT_EQ(uint32_t(image.GetPixel(8, 2)), 0u);
}

} // namespace
} // namespace Qel::Testing
