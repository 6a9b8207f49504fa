// Decoding DDS, PVR and PNG files into memory textures, and reading their pixels back.

#include "ImageFiles.h"
#include "Support/PngSet.h"

#include "QelEngine/PyraSources/Common/MemoryTexture.h"

#include <gtest/gtest.h>
#include <zlib.h>

namespace Qel::Testing {
namespace {

// A failed load is recorded but does not stop the test: the image is returned all the same and is
// never null, so callers can dereference it in the same expression.
std::unique_ptr<MemoryTexture> Loaded(const Bytes& file, ImageType type)
{
    auto image = std::make_unique<MemoryTexture>();
    const std::string error = image->TryLoad(file.data(), file.size(), type);
    EXPECT_EQ(error, "");
    return image;
}

// The PNG with its header chunk declaring another size, its checksum made to match, as a writer
// that does not check its sizes leaves it.
Bytes WithPngSize(Bytes png, uint32_t width, uint32_t height)
{
    // Width sits at byte 16 and height at byte 20, after the 8-byte signature and the chunk's
    // length and type. PNG stores them most significant byte first, so 65536 is written as 00 01
    // 00 00.
    for (auto [at, value] : {std::pair{size_t(16), width}, {size_t(20), height}})
        for (int i = 0; i < 4; ++i)
            png[at + size_t(i)] = uint8_t(value >> (24 - 8 * i));
    // The sum covers bytes 12 to 28, four of type and thirteen of data, and is stored right after
    // them at 29. It must be taken after the sizes are written, or the file would be refused for
    // its checksum instead of its size.
    const uLong crc = crc32(0, png.data() + 12, 17); // the chunk's type and data
    for (int i = 0; i < 4; ++i)
        png[29 + size_t(i)] = uint8_t(crc >> (24 - 8 * i));
    return png;
}

// A colour block whose every pixel takes index 0 (colour c0).
Bytes SolidColourBlock(uint16_t c0, uint16_t c1)
{
    // Both colours are stored low byte first, so 0xF800 becomes 00 F8. The four zero bytes hold
    // sixteen 2-bit indices, all of them 0.
    return {uint8_t(c0), uint8_t(c0 >> 8), uint8_t(c1), uint8_t(c1 >> 8), 0, 0, 0, 0};
}

TEST(MemoryTextureTest, DdsFormatsDecodeToTheirPixels)
{
    struct Case {
        std::string fourCC;
        int bits;
        Bytes level; // of a 4x4 image
        TextureFormat format;
        uint32_t pixel00;
    };
    // Sixteen pixels of 4 and of 2 bytes. Only pixel 0 gets a value, since it is the only one
    // inside the image that is compared.
    Bytes rgba8(64, 0), rgba4(32, 0);
    rgba8[0] = 0x30, rgba8[1] = 0x20, rgba8[2] = 0x10, rgba8[3] = 0x80; // 0x80102030
    rgba4[0] = 0x4F, rgba4[1] = 0x8A;                                  // 0x8A4F
    Bytes dxt3 = {0xF0, 0, 0, 0, 0, 0, 0, 0};                          // pixel 0 alpha 0
    Append(dxt3, SolidColourBlock(0xF800, 0));
    Bytes dxt5 = {0x40, 0x10, 0, 0, 0, 0, 0, 0};                       // index 0: alpha 0x40
    Append(dxt5, SolidColourBlock(0x07E0, 0));
    // Expected colours are alpha, red, green, blue from the top byte down. A 4-bit channel is
    // widened by repeating its digit, so 0x8A4F reads as 0x88AA44FF. Full 5-bit and 6-bit channels
    // widen to 0xFF, and the alpha of the DXT3 and DXT5 cases comes from the 8 bytes before the
    // colour block.
    const Case cases[] = {
        {"", 32, rgba8, FormatRGBA8, 0x80102030u},
        {"", 16, rgba4, FormatRGBA4, 0x88AA44FFu},
        {"DXT1", 0, SolidColourBlock(0x001F, 0), FormatDXT1, 0xFF0000FFu},
        {"DXT3", 0, dxt3, FormatDXT3, 0x00FF0000u},
        {"DXT5", 0, dxt5, FormatDXT5, 0x4000FF00u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fourCC + std::to_string(c.bits));
        // The header declares 0 mip levels here, which must load as one level.
        auto image = Loaded(MakeDds(4, 4, c.fourCC, c.bits, 0, c.level), ImageDDS);
        EXPECT_EQ(image->GetFormat(), c.format);
        EXPECT_EQ(image->GetWidth(), 4);
        EXPECT_EQ(image->GetLevelCount(), 1);
        EXPECT_EQ(uint32_t(image->GetPixel(0, 0)), c.pixel00);
        EXPECT_EQ(uint32_t(image->GetPixel(4, 0)), 0u) << "outside the image";
    }
}

TEST(MemoryTextureTest, DxtImagesAreStoredInWholeBlocks)
{
    // 10 x 6 pixels of DXT5 take 3 x 2 blocks of 16 bytes.
    auto image = Loaded(MakeDds(10, 6, "DXT5", 0, 1, Bytes(96, 0)), ImageDDS);
    // Each side is rounded up to a multiple of 4, 10 to 12 and 6 to 8, while the picture itself
    // keeps its declared size.
    EXPECT_EQ(image->GetAllocatedWidth(), 12);
    EXPECT_EQ(image->GetAllocatedHeight(), 8);
    EXPECT_EQ(image->GetLevelSize(0), 96);
    EXPECT_EQ(uint32_t(image->GetPixel(9, 5)), 0x00000000u); // black, alpha 0
    EXPECT_EQ(uint32_t(image->GetPixel(10, 5)), 0u);
}

TEST(MemoryTextureTest, MipChainsAreCopiedLevelByLevel)
{
    // A full chain of 2048 x 2048 has twelve levels.
    Bytes levels;
    // Each level is filled with its own number, so a level copied from the wrong offset shows up
    // in its first byte. Eleven halvings take the side from 2048 to 1.
    for (int i = 0, side = 2048; i < 12; ++i, side /= 2)
        levels.insert(levels.end(), size_t(side) * size_t(side) * 4, uint8_t(i));
    auto image = Loaded(MakeDds(2048, 2048, "", 32, 12, levels), ImageDDS);
    ASSERT_EQ(image->GetLevelCount(), 12);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(image->GetLevelSize(i), (2048 >> i) * (2048 >> i) * 4);
        EXPECT_EQ(image->GetLevelData(i)[0], i);
    }
    // The reported memory is that of level 0 alone, although the whole chain takes about a third
    // more.
    EXPECT_EQ(image->GetMemorySize(), 2048 * 2048 * 4);
}

TEST(MemoryTextureTest, CreateLimits)
{
    // The largest width with the largest number of levels. At level 11 the width is 4095 >> 11 = 1
    // and the height is held at 1 instead of reaching 0, which leaves one pixel of 4 bytes.
    MemoryTexture image(4095, 1, FormatRGBA8, 2.0f, 2.0f, 12);
    EXPECT_EQ(image.GetLevelSize(11), 4);
    EXPECT_EQ(image.horizontalScale, 1.0f) << "scales are not kept";
    // Each of these goes just past one limit: a side above 4095, more than 12 levels, and a PVRTC
    // image that is not square. The constructor ends the process, so GoogleTest runs the statement
    // in a child and this test carries on.
    EXPECT_DEATH(MemoryTexture(4096, 1, FormatRGBA8, 1, 1, 1), "");
    EXPECT_DEATH(MemoryTexture(4, 4, FormatRGBA8, 1, 1, 13), "");
    EXPECT_DEATH(MemoryTexture(8, 4, FormatPVRTC4, 1, 1, 1), "");
}

TEST(MemoryTextureTest, PvrPixelTypesKeepTheirBytes)
{
    struct Case {
        uint32_t type;
        uint32_t alphaMask;
        Bytes pixel; // of a 1 x 1 image
        TextureFormat format;
        uint32_t colour;
    };
    // The pixel bytes are given low byte first, so 00 F8 is the 5-6-5 value 0xF800, pure red, and
    // the 24-bit pixel is blue, green, red. Formats without alpha read back as opaque.
    const Case cases[] = {
        {16, 0, {0x4F, 0x8A}, FormatRGBA4, 0x88AA44FFu},
        {18, 0, {0x30, 0x20, 0x10, 0x80}, FormatRGBA8, 0x80102030u},
        {19, 0, {0x00, 0xF8}, FormatR5G6B5, 0xFFFF0000u},
        {21, 0, {0x30, 0x20, 0x10}, FormatRGB8, 0xFF102030u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        auto image = Loaded(MakePvr(1, 1, c.type, c.alphaMask, 0, c.pixel), ImagePVR);
        EXPECT_EQ(image->GetFormat(), c.format);
        EXPECT_EQ(uint32_t(image->GetPixel(0, 0)), c.colour);
        // The file ends with its levels, so there are no bytes left over to be taken for a hit
        // mask.
        EXPECT_EQ(image->GetHitMask(), nullptr);
    }
    // The 0x200 flag is accepted with a compressed type; with the uncompressed type 18 it is
    // refused, as BrokenFilesAreRefused checks.
    const std::pair<uint32_t, TextureFormat> compressed[] = {
        {24, FormatPVRTC2}, {24 | 0x200, FormatPVRTC2}, {25, FormatPVRTC4}};
    for (auto [flags, format] : compressed) {
        EXPECT_EQ(Loaded(MakePvr(8, 8, flags, 0, 0, Bytes(32, 0)), ImagePVR)->GetFormat(), format);
        // A nonzero alpha mask selects the enumerator after the opaque one. The order of
        // TextureFormat matters here: each PVRTC format must be followed directly by its variant
        // with alpha.
        EXPECT_EQ(Loaded(MakePvr(8, 8, flags, 0xFF, 0, Bytes(32, 0)), ImagePVR)->GetFormat(), format + 1);
    }
    // The PVR count leaves out the base level, so 2 means three levels: 4 x 4, 2 x 2 and 1 x 1
    // pixels of 4 bytes, 64 + 16 + 4 = 84 bytes. A DDS count includes the base level.
    auto mips = Loaded(MakePvr(4, 4, 18 | 0x100, 0, 2, Bytes(64 + 16 + 4, 7)), ImagePVR);
    EXPECT_EQ(mips->GetLevelCount(), 3);
    EXPECT_EQ(mips->GetLevelData(2)[3], 7);
}

TEST(MemoryTextureTest, BytesAfterThePvrLevelsAreTheHitMask)
{
    // 4 x 2: row 0 outside 1, inside 2, outside 1; row 1 inside from the start (outside run 0).
    const Bytes mask = MakeHitMask({{1, 2, 1}, {0, 4}});
    // The level takes 4 x 2 x 4 = 32 bytes. The mask behind it takes 13: two offsets of 4 bytes,
    // then run lists of 3 and 2 bytes.
    Bytes data(4 * 2 * 4, 0);
    Append(data, mask);
    auto image = Loaded(MakePvr(4, 2, 18, 0, 0, data), ImagePVR);
    const HitMaskTexture* hit = image->GetHitMask();
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->GetMemorySize(), int(mask.size()));
    const char* expected[] = {".##.", "####"};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(uint32_t(hit->GetPixel(x, y)), expected[y][x] == '#' ? 0xFFFFFFFFu : 0u) << x << "," << y;
    // Positions outside the mask, to the right or above, read as not hit.
    EXPECT_EQ(uint32_t(hit->GetPixel(4, 0)), 0u);
    EXPECT_EQ(uint32_t(hit->GetPixel(0, -1)), 0u);

    // 100 bytes after the levels: row offsets and runs of 100 pixels.
    Bytes big(16 * 16 * 4, 0);
    // Each row's runs add up to 100 for a width of 16, so runs reaching past the row are accepted;
    // only runs that end too early are refused.
    std::vector<Bytes> rows(16, Bytes{50, 50});
    Bytes mask16 = MakeHitMask(rows);
    // Sixteen offsets and sixteen lists of two runs take 64 + 32 = 96 bytes. The four zero bytes
    // added here belong to no row, yet they count in the mask's size, which is everything after
    // the levels.
    mask16.resize(100, 0);
    Append(big, mask16);
    EXPECT_EQ(Loaded(MakePvr(16, 16, 18, 0, 0, big), ImagePVR)->GetHitMask()->GetMemorySize(), 100);
}

TEST(MemoryTextureTest, PngColourTypesBecomeRgbOrRgba)
{
    struct Case {
        const char* name;
        int colourType;
        int depth;
        Bytes samples; // 2 x 1
        TextureFormat format;
        uint32_t left, right;
        std::vector<png_color> palette = {};
        Bytes transparency = {};
    };
    // Samples of 16 bits keep their high byte, so 10 01 becomes 0x10. The 1-bit sample byte 0x40
    // is binary 01000000, which makes the left pixel black and the right one white. In the palette
    // cases the left pixel is entry 1; the single tRNS byte makes entry 0 transparent and leaves
    // entry 1 opaque.
    const Case cases[] = {
        {"rgb", PNG_COLOR_TYPE_RGB, 8, {0x10, 0x20, 0x30, 0xFF, 0, 0}, FormatRGB8, 0xFF102030u, 0xFFFF0000u},
        {"rgba", PNG_COLOR_TYPE_RGB_ALPHA, 8, {0x10, 0x20, 0x30, 0x40, 0, 0, 0xFF, 0x80}, FormatRGBA8, 0x40102030u,
         0x800000FFu},
        {"rgb16", PNG_COLOR_TYPE_RGB, 16, {0x10, 1, 0x20, 2, 0x30, 3, 0, 0, 0, 0, 0xFF, 0xFF}, FormatRGB8,
         0xFF102030u, 0xFF0000FFu},
        {"grey", PNG_COLOR_TYPE_GRAY, 8, {0x00, 0x7F}, FormatRGB8, 0xFF000000u, 0xFF7F7F7Fu},
        {"grey1", PNG_COLOR_TYPE_GRAY, 1, {0x40}, FormatRGB8, 0xFF000000u, 0xFFFFFFFFu},
        {"grey+alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8, {0x7F, 0x10, 0xFF, 0xFF}, FormatRGBA8, 0x107F7F7Fu,
         0xFFFFFFFFu},
        {"palette", PNG_COLOR_TYPE_PALETTE, 8, {1, 0}, FormatRGB8, 0xFF405060u, 0xFF102030u,
         {{0x10, 0x20, 0x30}, {0x40, 0x50, 0x60}}},
        {"palette+tRNS", PNG_COLOR_TYPE_PALETTE, 8, {1, 0}, FormatRGBA8, 0xFF405060u, 0x00102030u,
         {{0x10, 0x20, 0x30}, {0x40, 0x50, 0x60}}, {0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto image =
            Loaded(MakePng(2, 1, c.colourType, c.depth, c.samples, c.palette, c.transparency), ImagePNG);
        EXPECT_EQ(image->GetFormat(), c.format);
        EXPECT_EQ(image->GetWidth(), 2);
        EXPECT_EQ(uint32_t(image->GetPixel(0, 0)), c.left);
        EXPECT_EQ(uint32_t(image->GetPixel(1, 0)), c.right);
    }
    // Stored in the device's byte order: blue, green, red (, alpha).
    auto rgb = Loaded(MakePng(1, 1, PNG_COLOR_TYPE_RGB, 8, {1, 2, 3}), ImagePNG);
    EXPECT_EQ(rgb->GetLevelData(0)[0], 3);
    EXPECT_EQ(rgb->GetLevelData(0)[2], 1);
}

TEST(MemoryTextureTest, EveryPngColourTypeAndDepthDecodesToItsPixels)
{
    // Odd sizes leave Adam7 passes partly empty and packed rows with spare bits.
    for (auto [w, h] : {std::pair{1, 1}, {5, 3}, {37, 29}}) {
        for (const QelTest::PngFile& png : QelTest::MakePngSet(w, h, uint32_t(w))) {
            SCOPED_TRACE(png.name);
            MemoryTexture image;
            // The checks up to the level size are assertions because the comparison below indexes
            // the level and the expected bytes together, and must not run on a failed or
            // differently sized image.
            ASSERT_EQ(image.TryLoad(png.file.data(), png.file.size(), ImagePNG), "");
            ASSERT_EQ(image.GetFormat(), png.channels == 4 ? FormatRGBA8 : FormatRGB8);
            ASSERT_EQ(image.GetWidth(), w);
            ASSERT_EQ(image.GetHeight(), h);
            ASSERT_EQ(image.GetLevelSize(0), int(png.expected.size()));
            const uint8_t* pixels = image.GetLevelData(0);
            // Mismatches are counted and reported once per image instead of once per byte. The
            // first position starts at the size, one past the last index, so any mismatch lowers
            // it.
            size_t differing = 0, first = png.expected.size();
            for (size_t i = 0; i < png.expected.size(); ++i)
                if (pixels[i] != png.expected[i]) {
                    first = std::min(first, i);
                    ++differing;
                }
            EXPECT_EQ(differing, 0u) << "first at byte " << first;
        }
    }
}

TEST(MemoryTextureTest, BrokenFilesAreRefused)
{
    // Most of these start from a file that would load and damage one thing, so that the refusal
    // can only come from that one.
    Bytes badMagic = MakeDds(4, 4, "", 32, 0, Bytes(64));
    badMagic[0] = 'X';
    Bytes badHeaderSize = MakeDds(4, 4, "", 32, 0, Bytes(64));
    Put32(badHeaderSize, 4, 100);
    Bytes noRgb = MakeDds(4, 4, "", 32, 0, Bytes(64));
    // With the pixel format flags cleared, the header describes neither a fourCC nor an
    // uncompressed image.
    Put32(noRgb, 80, 0);
    Bytes pvrBadHeader = MakePvr(1, 1, 18, 0, 0, Bytes(4));
    Put32(pvrBadHeader, 0, 44);
    Bytes pvrShortMask = MakePvr(4, 1, 18, 0, 0, Bytes(16));
    // The runs add up to 3 for a width of 4. The mask is appended after the header was made, so
    // the data size there still says 16, but the loader finds the mask all the same.
    Append(pvrShortMask, MakeHitMask({{1, 2}}));
    Bytes pvrMaskOffset = MakePvr(4, 1, 18, 0, 0, Bytes(16));
    // The mask is 5 bytes long, one offset and one run, so an offset of 200 points far past it.
    Append(pvrMaskOffset, {200, 0, 0, 0, 4});
    Bytes pvrNegativeOffset = MakePvr(4, 1, 18, 0, 0, Bytes(16));
    // Offsets are read as signed numbers, so four bytes of 0xFF are -1. A check against the mask's
    // end alone would let this one through.
    Append(pvrNegativeOffset, {0xFF, 0xFF, 0xFF, 0xFF, 4});
    Bytes png = MakePng(2, 2, PNG_COLOR_TYPE_RGB, 8, Bytes(12, 9));
    Bytes pngTruncated(png.begin(), png.begin() + long(png.size() / 2));
    Bytes pngCorrupt = png;
    // The header chunk ends at byte 33 and the next chunk's length at 37, so byte 40 is the last
    // letter of that chunk's type.
    pngCorrupt[40] ^= 0xFF;
    Bytes pngHuge = MakePng(4096, 1, PNG_COLOR_TYPE_GRAY, 8, Bytes(4096, 0));
    Bytes pngGiant = MakePng(70000, 1, PNG_COLOR_TYPE_GRAY, 8, Bytes(70000, 0));
    Bytes pngNoHeader = png;
    // Only the chunk's name changes and its stored checksum stays, hence the CRC error expected
    // below.
    std::memcpy(pngNoHeader.data() + 12, "IHDX", 4);

    struct Case {
        const char* name;
        Bytes file;
        ImageType type;
        std::string error;
    };
    // The error texts are compared whole. Some files are large enough that only the intended check
    // can fail: 100000 bytes would hold the levels of a 4095 x 1 image, so the count of 13 is what
    // is refused. The PVR count 0xFFFFFFFF wraps to 0 once the base level is added. The 33 bytes
    // of the 4 x 2 image leave a mask of 1 byte, where two row offsets need 8.
    const Case cases[] = {
        {"dds magic", badMagic, ImageDDS, "Invalid DDS header"},
        {"dds header size", badHeaderSize, ImageDDS, "Invalid DDS header"},
        {"dds too short for a header", Bytes(badMagic.begin(), badMagic.begin() + 100), ImageDDS,
         "Invalid DDS header"},
        {"dds fourcc", MakeDds(4, 4, "DXT2", 0, 0, Bytes(16)), ImageDDS, "Unsupported DXT format"},
        {"dds no rgb", noRgb, ImageDDS, "Unsupported DDS pixel format"},
        {"dds 24 bits", MakeDds(4, 4, "", 24, 0, Bytes(48)), ImageDDS, "Unsupported DDS pixel format"},
        {"dds empty", MakeDds(0, 4, "", 32, 0, {}), ImageDDS, "DDS image size 0x4 is outside 1..4095"},
        {"dds too wide", MakeDds(4096, 1, "", 32, 0, Bytes(16384)), ImageDDS,
         "DDS image size 4096x1 is outside 1..4095"},
        {"dds short level", MakeDds(4, 4, "", 32, 0, Bytes(63)), ImageDDS, "DDS file is shorter than its levels"},
        {"dds short chain", MakeDds(4, 4, "", 32, 3, Bytes(64 + 16)), ImageDDS,
         "DDS file is shorter than its levels"},
        {"dds 13 levels", MakeDds(4096 - 1, 1, "", 32, 13, Bytes(100000)), ImageDDS,
         "DDS file has 13 mip levels, at most 12 are allowed"},
        {"pvr header", pvrBadHeader, ImagePVR, "Invalid PVR header"},
        {"pvr no surface", MakePvr(1, 1, 18, 0, 0, Bytes(4), 0), ImagePVR, "Invalid PVR header"},
        {"pvr twiddled", MakePvr(1, 1, 18 | 0x200, 0, 0, Bytes(4)), ImagePVR,
         "PVR uncompressed texture should be untwiddled.\n"},
        {"pvr cube", MakePvr(1, 1, 18 | 0x1000, 0, 0, Bytes(24)), ImagePVR, "Cubemaps are not supported.\n"},
        {"pvr surfaces", MakePvr(1, 1, 18, 0, 0, Bytes(8), 2), ImagePVR,
         "Multi-surface pvr files are not supported.\n"},
        {"pvr type", MakePvr(1, 1, 17, 0, 0, Bytes(4)), ImagePVR, "Unsupported PVR pixel format"},
        {"pvrtc not square", MakePvr(16, 8, 25, 0, 0, Bytes(64)), ImagePVR,
         "PVRTC image size 16x8 is not a square of a power of two"},
        {"pvr short", MakePvr(2, 2, 18, 0, 0, Bytes(15)), ImagePVR, "PVR file is shorter than its levels"},
        {"pvr mips", MakePvr(2, 2, 18 | 0x100, 0, 0xFFFFFFFF, Bytes(16)), ImagePVR,
         "PVR file has 0 mip levels, at most 12 are allowed"},
        {"pvr mask runs", pvrShortMask, ImagePVR, "Invalid PVR hit mask row 0 ends before the row's width"},
        {"pvr mask offset", pvrMaskOffset, ImagePVR,
         "Invalid PVR hit mask row 0 has the offset 200 outside its run lists"},
        {"pvr mask negative", pvrNegativeOffset, ImagePVR,
         "Invalid PVR hit mask row 0 has the offset -1 outside its run lists"},
        {"pvr mask rows", MakePvr(4, 2, 18, 0, 0, Bytes(33)), ImagePVR,
         "Invalid PVR hit mask of 1 bytes is too short for 2 row offsets"},
        {"png signature", Bytes(png.begin() + 1, png.end()), ImagePNG, "Invalid PNG header"},
        {"png truncated", pngTruncated, ImagePNG,
         "Qel::Detail::PngPostDecoder(): encountered libpng error: \"Read past the end of the data\""},
        {"png too large", pngHuge, ImagePNG, "PNG image size 4096x1 is outside 1..4095"},
        {"png far too large", pngGiant, ImagePNG, "PNG image size 70000x1 is outside 1..4095"},
        // Sizes that libpng refuses with messages of its own, at its limits and past them.
        {"png no width", WithPngSize(png, 0, 2), ImagePNG, "PNG image size 0x2 is outside 1..4095"},
        {"png no height", WithPngSize(png, 2, 0), ImagePNG, "PNG image size 2x0 is outside 1..4095"},
        {"png width 65535", WithPngSize(png, 65535, 2), ImagePNG, "PNG image size 65535x2 is outside 1..4095"},
        {"png width 65536", WithPngSize(png, 65536, 2), ImagePNG, "PNG image size 65536x2 is outside 1..4095"},
        {"png height 65536", WithPngSize(png, 2, 65536), ImagePNG, "PNG image size 2x65536 is outside 1..4095"},
        {"png width 2^31", WithPngSize(png, 0x80000000u, 2), ImagePNG,
         "PNG image size 2147483648x2 is outside 1..4095"},
        {"png largest sizes", WithPngSize(png, 0xFFFFFFFFu, 0xFFFFFFFFu), ImagePNG,
         "PNG image size 4294967295x4294967295 is outside 1..4095"},
        // A first chunk that is no header is libpng's to tell.
        {"png first chunk", pngNoHeader, ImagePNG,
         "Qel::Detail::PngPostDecoder(): encountered libpng error: \"IHDX: CRC error\""},
        {"unknown type", png, ImageUnknown, "Invalid image type"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The image starts out valid and in a format that none of these files would give it, so a
        // format written before the refusal would be noticed.
        MemoryTexture image(1, 1, FormatRGBA4, 1, 1, 1);
        EXPECT_EQ(image.TryLoad(c.file.data(), c.file.size(), c.type), c.error);
        EXPECT_EQ(image.GetFormat(), FormatRGBA4) << "a refused file leaves the image as it was";
    }
    MemoryTexture image;
    // Only the presence of an error is checked, since its wording is left to the decoder.
    EXPECT_NE(image.TryLoad(pngCorrupt.data(), pngCorrupt.size(), ImagePNG), "");
}

TEST(MemoryTextureDeathTest, ABrokenFileIsFatalNamingTheFile)
{
    // The level has 10 bytes where 4 x 4 pixels of 32 bits need 64.
    const Bytes file = MakeDds(4, 4, "", 32, 0, Bytes(10));
    MemoryTexture image;
    // Load ends the process where TryLoad returns the text, and adds the file's name. The expected
    // text is a regular expression, so its parentheses are escaped.
    EXPECT_DEATH(image.Load(file.data(), file.size(), ImageDDS, "art/fish.dds"),
                 "DDS file is shorter than its levels \\(file \"art/fish.dds\"\\)");
}

TEST(MemoryTextureTest, ImageTypesComeFromTheExtension)
{
    // The extension is matched without regard to case and taken from the end of the path: the dot
    // in the folder name a.b does not count, and a name with no dot has no type.
    EXPECT_EQ(GetImageType("a/b.PNG"), ImagePNG);
    EXPECT_EQ(GetImageType("a.b/c.dds"), ImageDDS);
    EXPECT_EQ(GetImageType("x.Pvr"), ImagePVR);
    EXPECT_EQ(GetImageType("x.tga"), ImageUnknown);
    EXPECT_EQ(GetImageType("x"), ImageUnknown);
}

TEST(MemoryTextureTest, AssignmentCopiesTheLevelsButNotTheHitMask)
{
    // One pixel of four 0x11 bytes, then a mask of one row: its offset, an empty outside run and
    // an inside run of 1.
    Bytes data(4, 0x11);
    Append(data, MakeHitMask({{0, 1}}));
    auto source = Loaded(MakePvr(1, 1, 18, 0, 0, data), ImagePVR);
    MemoryTexture copy;
    copy = *source;
    EXPECT_EQ(uint32_t(copy.GetPixel(0, 0)), 0x11111111u);
    EXPECT_EQ(copy.GetHitMask(), nullptr);
    EXPECT_NE(source->GetHitMask(), nullptr);
}

// Every level comes over whole, over an image that had more, fewer or larger levels, copied or
// moved; a moved image is left empty.
TEST(MemoryTextureTest, AssignmentCopiesEveryLevelByteForByte)
{
    // The levels are 6 x 5, 3 x 2 and 1 x 1 pixels, or 120, 24 and 4 bytes.
    MemoryTexture source(6, 5, FormatRGBA8, 1.0f, 1.0f, 3);
    for (int level = 0; level < 3; ++level) {
        uint8_t* data = source.GetLevelData(level);
        // The bytes vary along a level and from level to level, so a shifted copy or a swapped
        // level does not compare equal.
        for (int i = 0; i < source.GetLevelSize(level); ++i)
            data[i] = uint8_t(i * 7 + level * 31 + 1);
    }
    struct Case {
        const char* before;
        int width, height, levels;
    };
    for (const bool moved : {false, true}) {
        for (const Case& c : {Case{"empty", 0, 0, 1}, Case{"larger with more levels", 64, 64, 7},
                              Case{"smaller with one level", 2, 2, 1}}) {
            SCOPED_TRACE(std::string(c.before) + (moved ? ", moved" : ", copied"));
            // The target starts in another format, so the assignment has to replace the format
            // along with sizes and levels.
            MemoryTexture copy(c.width, c.height, FormatRGB8, 1.0f, 1.0f, c.levels);
            MemoryTexture given;
            // The move empties its operand, so it is given a fresh copy and the source stays whole
            // for the comparisons and the next cases.
            given = source;
            if (moved)
                copy = std::move(given);
            else
                copy = given;
            EXPECT_EQ(copy.GetFormat(), FormatRGBA8);
            EXPECT_EQ(copy.GetWidth(), 6);
            EXPECT_EQ(copy.GetHeight(), 5);
            ASSERT_EQ(copy.GetLevelCount(), 3);
            for (int level = 0; level < 3; ++level) {
                const int size = source.GetLevelSize(level);
                ASSERT_EQ(copy.GetLevelSize(level), size);
                EXPECT_EQ(Bytes(copy.GetLevelData(level), copy.GetLevelData(level) + size),
                          Bytes(source.GetLevelData(level), source.GetLevelData(level) + size))
                    << "level " << level;
            }
            EXPECT_EQ(copy.GetLevelData(3), nullptr) << "levels past the source's are emptied";
            if (moved) {
                // A moved-from image can still be used: it has no width, counts one level and
                // reads as 0.
                EXPECT_EQ(given.GetWidth(), 0);
                EXPECT_EQ(given.GetLevelCount(), 1);
                EXPECT_EQ(uint32_t(given.GetPixel(0, 0)), 0u);
            }
        }
    }
    // The reference names the same object, so both assignments below are to itself. The self-move
    // must keep the levels too, unlike an ordinary move; byte 0 of level 2 stays 0 * 7 + 2 * 31 +
    // 1 = 63.
    MemoryTexture& self = source;
    source = self;
    EXPECT_EQ(source.GetLevelData(2)[0], uint8_t(2 * 31 + 1));
    source = std::move(self);
    EXPECT_EQ(source.GetLevelData(2)[0], uint8_t(2 * 31 + 1));
}

} // namespace
} // namespace Qel::Testing
