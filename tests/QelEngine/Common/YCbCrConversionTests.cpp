// Y'CbCr to ARGB: the fixed-point tables, pixels of known colours, pictures at even and odd
// offsets and of odd sizes against a pixel-by-pixel reference, and the alpha picture's threshold.

#include "QelEngine/Common/YCbCrConversion.h"

#include <gtest/gtest.h>

#include <cstring>
#include <tuple>
#include <vector>

namespace {

using namespace Qel;

// A coded frame of w x h with planes filled by the functions.
struct TestFrame {
    // Each chroma plane has half the width and half the height of the luma, hence a quarter of its
    // samples. Width and height must be even for the sizes to come out right. The vectors start
    // out filled with zeros.
    TestFrame(int w, int h) : width(w), height(h), luma(size_t(w * h)), cb(size_t(w * h / 4)), cr(size_t(w * h / 4)) {}

    // The planes describe the whole coded frame, and x, y and the picture size pick a part of it.
    // The image only points into the vectors, so the frame must outlive it.
    YCbCrImage Image(int x, int y, int pictureWidth, int pictureHeight) const
    {
        YCbCrImage image;
        image.planes[0] = {width, height, width, luma.data()};
        image.planes[1] = {width / 2, height / 2, width / 2, cb.data()};
        image.planes[2] = {width / 2, height / 2, width / 2, cr.data()};
        image.x = x, image.y = y, image.width = pictureWidth, image.height = pictureHeight;
        return image;
    }

    int width, height;
    std::vector<uint8_t> luma, cb, cr;
};

// Neighbouring samples differ, both along a row and from row to row, so a conversion that reads
// the wrong sample gives a wrong colour. Luma stays within 16 to 235: i = 6 gives 16 + 222 % 220 =
// 18.
TestFrame Pattern(int w, int h)
{
    TestFrame frame(w, h);
    for (size_t i = 0; i < frame.luma.size(); ++i)
        frame.luma[i] = uint8_t(16 + (i * 37) % 220);
    for (size_t i = 0; i < frame.cb.size(); ++i) {
        frame.cb[i] = uint8_t((i * 53) % 256);
        frame.cr[i] = uint8_t(255 - (i * 29) % 256);
    }
    return frame;
}

TEST(YCbCrTest, TablesHoldTheTruncatedFixedPointProducts)
{
    const YCbCrTables& t = InitYCbCrTables();
    // Both calls must return the same object, so the tables are shared and not built anew for each
    // caller.
    EXPECT_EQ(&t, &InitYCbCrTables());
    EXPECT_EQ(t.luma[16], 0);
    EXPECT_EQ(t.luma[235], 2088381);     // 9535.988 x 219
    // 9535.988 x -16 is -152575.8; rounding down would give -152576 instead.
    EXPECT_EQ(t.luma[0], -152575);       // towards zero
    EXPECT_EQ(t.crToRed[0], -1673591);   // 13074.932 x -128
    EXPECT_EQ(t.crToRed[255], 1660516);
    EXPECT_EQ(t.cbToGreen[128], 0);
    EXPECT_EQ(t.cbToGreen[0], -410057);
    EXPECT_EQ(t.crToGreen[200], 479562);
    EXPECT_EQ(t.cbToBlue[255], 2099558);
}

TEST(YCbCrTest, KnownColours)
{
    const YCbCrTables& t = InitYCbCrTables();
    // Results outside a byte are clamped: luma 0 would be negative and becomes 0, luma 255 would
    // be 239 x 1.164 = 278 and becomes 255. Luma 126 gives 110 x 1.164 = 128.04, which is 0x80.
    const std::tuple<uint8_t, uint8_t, uint8_t, uint32_t> cases[] = {
        // Nominal white falls a hair short of 255 (219 x 1.164 = 254.9, truncated).
        {235, 128, 128, 0xFFFEFEFEu}, {16, 128, 128, 0xFF000000u}, {0, 128, 128, 0xFF000000u},
        {255, 128, 128, 0xFFFFFFFFu}, {126, 128, 128, 0xFF808080u}, {81, 90, 240, 0xFFFE0000u},
        {145, 54, 34, 0xFF00FF00u},   {41, 240, 110, 0xFF0000FFu},
    };
    // The casts to int make a failure print numbers; a uint8_t would be streamed as a character.
    for (auto [y, cb, cr, argb] : cases)
        EXPECT_EQ(ConvertYCbCrPixel(t, y, cb, cr), argb) << int(y) << " " << int(cb) << " " << int(cr);
}

TEST(YCbCrTest, PicturesMatchThePixelByPixelReference)
{
    const YCbCrTables& t = InitYCbCrTables();
    const TestFrame frame = Pattern(32, 16);
    // Even and odd offsets, even and odd sizes.
    for (auto [x, y, w, h] : {std::tuple{0, 0, 32, 16}, {2, 4, 27, 9}, {1, 3, 20, 11}, {5, 0, 1, 1}, {31, 15, 1, 1}}) {
        const YCbCrImage image = frame.Image(x, y, w, h);
        const int pitch = w * 4 + 4; // a pitch wider than the picture leaves the gap alone
        std::vector<uint8_t> bytes(size_t(pitch * h));
        ASSERT_TRUE(ConvertYCbCrToArgb(image, bytes.data(), pitch));
        for (int py = 0; py < h; ++py) {
            for (int px = 0; px < w; ++px) {
                const int fx = x + px, fy = y + py;
                // Chroma is found from the position in the coded frame, not in the picture. With x
                // = 1 the first pixel uses chroma column 0 and the second, at frame column 2,
                // already uses column 1, so an odd offset starts in the middle of a chroma pair.
                const size_t c = size_t((fy / 2) * 16 + fx / 2);
                const uint32_t expected = ConvertYCbCrPixel(t, frame.luma[size_t(fy * 32 + fx)], frame.cb[c], frame.cr[c]);
                uint32_t actual;
                // The output is a byte buffer; memcpy reads a pixel from it without breaking the
                // aliasing rules.
                std::memcpy(&actual, bytes.data() + py * pitch + px * 4, 4);
                ASSERT_EQ(actual, expected) << x << "," << y << " " << w << "x" << h << " at " << px << "," << py;
            }
        }
    }
}

TEST(YCbCrTest, AlphaComesFromTheAlphaPicturesLuma)
{
    const TestFrame frame = Pattern(16, 16);
    // Only the luma of this frame is filled in. Its chroma stays 0 and must not influence the
    // result.
    TestFrame alpha(16, 16);
    // Block (0, 0): all below 32; block (2, 0): one sample of 32; block (4, 0): opaque.
    const uint8_t samples[2][6] = {{31, 0, 32, 31, 200, 255}, {20, 31, 0, 10, 128, 64}};
    for (int r = 0; r < 2; ++r)
        for (int k = 0; k < 6; ++k)
            alpha.luma[size_t(r * 16 + k)] = samples[r][k];
    const YCbCrImage image = frame.Image(0, 0, 6, 2);
    std::vector<uint32_t> out(12);
    ASSERT_TRUE(ConvertYCbCrToArgbWithAlpha(image, alpha.Image(0, 0, 6, 2), reinterpret_cast<uint8_t*>(out.data()), 24));
    // The same picture converted without alpha supplies the colours expected below.
    std::vector<uint32_t> opaque(12);
    ASSERT_TRUE(ConvertYCbCrToArgb(image, reinterpret_cast<uint8_t*>(opaque.data()), 24));
    // Rows are six pixels long, so 0, 1, 6 and 7 form the first 2 x 2 block. As all four of its
    // samples are below 32, colour and alpha both become 0.
    for (int i : {0, 1, 6, 7})
        EXPECT_EQ(out[size_t(i)], 0u) << i;
    // 32 is the lowest sample that counts: it is kept as the alpha, while the 31 next to it in the
    // same block becomes 0.
    EXPECT_EQ(out[2], (opaque[2] & 0xFFFFFFu) | 32u << 24);
    EXPECT_EQ(out[3], opaque[3] & 0xFFFFFFu); // alpha 31 counts as 0, the colour stays
    EXPECT_EQ(out[8], opaque[8] & 0xFFFFFFu);
    EXPECT_EQ(out[4], (opaque[4] & 0xFFFFFFu) | 200u << 24);
    EXPECT_EQ(out[5], opaque[5]);
    EXPECT_EQ(out[11], (opaque[11] & 0xFFFFFFu) | 64u << 24);
}

TEST(YCbCrTest, PlanesThatDoNotHoldThePictureAreRefusedUnread)
{
    const TestFrame frame = Pattern(32, 16);
    const TestFrame alphaFrame = Pattern(32, 16);
    // Each case spoils one plane of the colour picture (plane 0 to 2) or of the alpha picture
    // (plane 3 its luma) or the alpha picture's size.
    struct Case {
        const char* what;
        // -1 leaves all planes as they are, for the case that only changes the alpha picture's
        // width.
        int plane;
        YCbCrPlane spoilt;
        int alphaWidth;
    };
    const uint8_t* data = frame.luma.data();
    // The colour picture is 20 x 11 at (2, 4), so its luma must reach 22 columns and 15 rows, and
    // its chroma 11 columns and 8 rows. The spoilt sizes fall just short: 21 columns, 12 rows, or
    // 10 chroma columns. The alpha picture starts at (0, 0) and needs 20 x 11.
    const Case cases[] = {
        {"colour without luma", 0, {32, 16, 32, nullptr}, 20},
        {"colour luma narrower than the picture", 0, {21, 16, 32, data}, 20},
        {"colour luma shorter than the picture", 0, {32, 12, 32, data}, 20},
        {"colour luma rows closer than its width", 0, {32, 16, 16, data}, 20},
        {"colour without Cb", 1, {16, 8, 16, nullptr}, 20},
        {"colour Cr smaller than half the picture", 2, {10, 8, 16, data}, 20},
        {"alpha without luma", 3, {32, 16, 32, nullptr}, 20},
        {"alpha luma smaller than its picture", 3, {16, 8, 16, data}, 20},
        {"alpha picture of another size", -1, {}, 22},
    };
    for (const Case& c : cases) {
        YCbCrImage image = frame.Image(2, 4, 20, 11);
        YCbCrImage alpha = alphaFrame.Image(0, 0, c.alphaWidth, 11);
        if (c.plane >= 0 && c.plane < 3)
            image.planes[c.plane] = c.spoilt;
        else if (c.plane == 3)
            alpha.planes[0] = c.spoilt;
        // A spoilt alpha picture says nothing about the colour planes, so the conversion without
        // alpha must still succeed in those cases.
        const bool colourHeld = c.plane < 0 || c.plane == 3;
        EXPECT_EQ(HoldsPicture(image), colourHeld) << c.what;
        // The fill value marks untouched pixels: finding it again after a refusal shows that
        // nothing was written there.
        std::vector<uint32_t> out(size_t(20 * 11), 0x12345678u);
        auto* bytes = reinterpret_cast<uint8_t*>(out.data());
        EXPECT_EQ(ConvertYCbCrToArgb(image, bytes, 80), colourHeld) << c.what;
        if (!colourHeld) {
            EXPECT_EQ(out[0], 0x12345678u) << c.what;
        }
        // Filled again because the conversion above has overwritten the pixels in the cases where
        // it succeeds.
        std::fill(out.begin(), out.end(), 0x12345678u);
        EXPECT_FALSE(ConvertYCbCrToArgbWithAlpha(image, alpha, bytes, 80)) << c.what;
        EXPECT_EQ(out[0], 0x12345678u) << c.what;
    }
    // Rows stored bottom up hold the picture as well.
    YCbCrImage flipped = frame.Image(0, 0, 32, 16);
    for (YCbCrPlane& plane : flipped.planes) {
        // The pointer moves to the last row before the stride changes sign. For the luma that is
        // 15 x 32 = 480 bytes on, from where each following row lies 32 bytes earlier.
        plane.data += intptr_t(plane.height - 1) * plane.stride;
        plane.stride = -plane.stride;
    }
    EXPECT_TRUE(HoldsPicture(flipped));
    EXPECT_TRUE(HoldsPictureLuma(flipped));
}

} // namespace
