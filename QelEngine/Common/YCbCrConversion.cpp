/*
 * Turns 4:2:0 pictures into 32-bit ARGB pixels by adding fixed-point table entries. Both
 * converters first check that the planes hold the picture, because the loops after that read
 * without bounds checks. An opaque picture at an even offset takes the row-pair loop with
 * pre-clamped channel tables; odd offsets and pictures with alpha go through ForEachBlock and
 * clamp by comparison. The tables are built on first use and only read afterwards.
 */
#include "QelEngine/Common/YCbCrConversion.h"

namespace Qel {

namespace {

constexpr int AlphaCutoff = 32;

inline uint32_t Clamp(int32_t value)
{
    // The shift drops the 13 fraction bits and rounds down, so a negative sum stays negative and
    // clamps to 0. Luma 235 with neutral chroma sums to 2088381, which gives 254.
    value >>= 13;
    return value < 0 ? 0u : value > 255 ? 255u : uint32_t(value);
}

// The clamped channel of every sum the tables can make (after the shift), already in place in
// the pixel: a lookup instead of two comparisons per channel.
struct ChannelTables {
    // The bounds must cover every shifted sum, since the lookup is unchecked. Blue reaches
    // furthest, from -277 (y 0, cb 0) to 534 (y 255, cb 255). High itself is excluded. Larger
    // factors in InitYCbCrTables could need wider bounds.
    static constexpr int Low = -320;
    static constexpr int High = 640;
    uint32_t red[High - Low];
    uint32_t green[High - Low];
    uint32_t blue[High - Low];
};

const ChannelTables& Channels()
{
    static const ChannelTables tables = [] {
        ChannelTables c{};
        for (int i = ChannelTables::Low; i < ChannelTables::High; ++i) {
            const uint32_t v = i < 0 ? 0u : i > 255 ? 255u : uint32_t(i);
            // Red also carries the opaque alpha byte, so OR-ing the three entries gives a finished
            // pixel. For example, i = 300 is stored at index 620 as 0xFFFF0000.
            c.red[i - ChannelTables::Low] = 0xFF000000u | v << 16;
            c.green[i - ChannelTables::Low] = v << 8;
            c.blue[i - ChannelTables::Low] = v;
        }
        return c;
    }();
    return tables;
}

// The chroma terms of one Cb, Cr pair.
struct Chroma {
    int32_t red, green, blue;
};

inline Chroma ChromaOf(const YCbCrTables& t, uint8_t cb, uint8_t cr)
{
    // The green terms are kept positive here, which is why the pixel code subtracts them from luma
    // while it adds red and blue.
    return {t.crToRed[cr], t.cbToGreen[cb] + t.crToGreen[cr], t.cbToBlue[cb]};
}

inline uint32_t Pixel(const YCbCrTables& t, uint8_t y, const Chroma& c)
{
    const int32_t luma = t.luma[y];
    return 0xFF000000u | Clamp(luma + c.red) << 16 | Clamp(luma - c.green) << 8 | Clamp(luma + c.blue);
}

// Whether the plane holds the samples [x0, x1] x [y0, y1].
bool PlaneHolds(const YCbCrPlane& plane, int x0, int y0, int x1, int y1)
{
    // Widened before negating, so that even the smallest int stride has a valid magnitude. Rows
    // stored bottom up are measured by the same rule as others.
    const int64_t rowBytes = plane.stride < 0 ? -int64_t(plane.stride) : int64_t(plane.stride);
    return plane.data && x0 >= 0 && y0 >= 0 && x1 < plane.width && y1 < plane.height && rowBytes >= plane.width;
}

inline uint8_t AlphaOf(uint8_t sample)
{
    // A sample of 31 becomes 0, while 32 stays 32; nothing is rescaled.
    return sample < AlphaCutoff ? 0 : sample;
}

// Walks the picture in 2 x 2 blocks sharing one chroma pair and hands each block's pixels to
// write(block x, block y, chroma, count of columns, count of rows). A picture at an odd offset
// has blocks that straddle two chroma samples: then each pixel takes its own pair.
template <class Write>
void ForEachBlock(const YCbCrTables& t, const YCbCrImage& image, Write write)
{
    const YCbCrPlane& cbPlane = image.planes[1];
    const YCbCrPlane& crPlane = image.planes[2];
    // Both offsets must be even for a block to match one chroma sample. With x = 1 the first block
    // covers frame columns 1 and 2, whose chroma columns are 0 and 1.
    const bool aligned = image.x % 2 == 0 && image.y % 2 == 0;
    for (int py = 0; py < image.height; py += 2) {
        const int rows = image.height - py > 1 ? 2 : 1;
        const int fy = image.y + py;
        for (int px = 0; px < image.width; px += 2) {
            // An odd size ends in a narrower block: width 5 gives blocks at 0, 2 and 4, the last
            // with one column.
            const int columns = image.width - px > 1 ? 2 : 1;
            const int fx = image.x + px;
            if (aligned) {
                const Chroma c = ChromaOf(t, cbPlane.Row(fy >> 1)[fx >> 1], crPlane.Row(fy >> 1)[fx >> 1]);
                const Chroma block[4] = {c, c, c, c};
                write(px, py, block, columns, rows);
            } else {
                // Entries outside the given rows and columns stay unset, so write must not read
                // beyond those counts.
                Chroma block[4];
                for (int r = 0; r < rows; ++r)
                    for (int k = 0; k < columns; ++k) {
                        const int cx = (fx + k) >> 1, cy = (fy + r) >> 1;
                        block[r * 2 + k] = ChromaOf(t, cbPlane.Row(cy)[cx], crPlane.Row(cy)[cx]);
                    }
                write(px, py, block, columns, rows);
            }
        }
    }
}

// One or two output rows of a picture at an even offset: each pair of columns shares one chroma
// pair. The hot loop of movie playback.
template <bool TwoRows>
void ConvertRowPair(const YCbCrTables& t, const uint8_t* y0, const uint8_t* y1, const uint8_t* cb,
                    const uint8_t* cr, uint32_t* out0, uint32_t* out1, int width)
{
    const ChannelTables& ch = Channels();
    // Subtracting the negative Low moves the pointer 320 entries into the array, so a shifted sum
    // can index it directly: -277 reads element 43.
    const uint32_t* red = ch.red - ChannelTables::Low;
    const uint32_t* green = ch.green - ChannelTables::Low;
    const uint32_t* blue = ch.blue - ChannelTables::Low;
    const auto pixel = [&](uint8_t y, const Chroma& c) {
        const int32_t luma = t.luma[y];
        return red[(luma + c.red) >> 13] | green[(luma - c.green) >> 13] | blue[(luma + c.blue) >> 13];
    };
    int x = 0;
    for (; x + 1 < width; x += 2) {
        const Chroma c = ChromaOf(t, cb[x >> 1], cr[x >> 1]);
        out0[x] = pixel(y0[x], c);
        out0[x + 1] = pixel(y0[x + 1], c);
        // With a single row, y1 and out1 are null, and this branch is compiled out.
        if constexpr (TwoRows) {
            out1[x] = pixel(y1[x], c);
            out1[x + 1] = pixel(y1[x + 1], c);
        }
    }
    // The last column of an odd width has a chroma sample to itself: for width 5, x is 4 and reads
    // cb[2].
    if (x < width) {
        const Chroma c = ChromaOf(t, cb[x >> 1], cr[x >> 1]);
        out0[x] = pixel(y0[x], c);
        if constexpr (TwoRows)
            out1[x] = pixel(y1[x], c);
    }
}

} // namespace

const YCbCrTables& InitYCbCrTables()
{
    static const YCbCrTables tables = [] {
        YCbCrTables t{};
        for (int i = 0; i < 256; ++i) {
            // Each factor is scaled by 8192 to match the later shift by 13; this one is about
            // 1.164. Luma 16 and chroma 128 give 0, so neutral chroma leaves all three channels
            // equal.
            t.luma[i] = int32_t(9535.988 * (i - 16));
            t.crToRed[i] = int32_t(13074.932 * (i - 128));
            t.cbToGreen[i] = int32_t(3203.572 * (i - 128));
            t.crToGreen[i] = int32_t(6660.596 * (i - 128));
            t.cbToBlue[i] = int32_t(16531.956 * (i - 128));
        }
        return t;
    }();
    return tables;
}

bool HoldsPictureLuma(const YCbCrImage& image)
{
    // The order guards the arithmetic: once x and y are known not to be negative, the subtractions
    // cannot overflow, and once those pass, neither can the sums for the last sample.
    return image.width > 0 && image.height > 0 && image.x >= 0 && image.y >= 0 &&
           image.width <= INT32_MAX - image.x && image.height <= INT32_MAX - image.y &&
           PlaneHolds(image.planes[0], image.x, image.y, image.x + image.width - 1, image.y + image.height - 1);
}

bool HoldsPicture(const YCbCrImage& image)
{
    if (!HoldsPictureLuma(image))
        return false;
    // Halving the first and last positions, not the size, counts straddled samples too: x = 1 with
    // width 4 covers columns 1 to 4 and needs chroma columns 0 to 2.
    const int x0 = image.x >> 1, y0 = image.y >> 1;
    const int x1 = (image.x + image.width - 1) >> 1, y1 = (image.y + image.height - 1) >> 1;
    return PlaneHolds(image.planes[1], x0, y0, x1, y1) && PlaneHolds(image.planes[2], x0, y0, x1, y1);
}

uint32_t ConvertYCbCrPixel(const YCbCrTables& tables, uint8_t y, uint8_t cb, uint8_t cr)
{
    return Pixel(tables, y, ChromaOf(tables, cb, cr));
}

bool ConvertYCbCrToArgb(const YCbCrImage& image, uint8_t* destination, int pitch)
{
    if (!HoldsPicture(image))
        return false;
    const YCbCrTables& t = InitYCbCrTables();
    const YCbCrPlane& luma = image.planes[0];
    if (image.x % 2 == 0 && image.y % 2 == 0) {
        for (int py = 0; py < image.height; py += 2) {
            const int fy = image.y + py;
            const uint8_t* y0 = luma.Row(fy) + image.x;
            // Moving the pointer to the picture's first column works only for an even x. At x = 1
            // the picture's second pixel is frame column 2 with chroma column 1, but the split
            // shifts would give 0.
            const uint8_t* cb = image.planes[1].Row(fy >> 1) + (image.x >> 1);
            const uint8_t* cr = image.planes[2].Row(fy >> 1) + (image.x >> 1);
            // The row offset is computed at pointer width, so a large picture does not overflow
            // int. The destination and pitch must suit 32-bit writes.
            auto* out0 = reinterpret_cast<uint32_t*>(destination + intptr_t(py) * pitch);
            if (py + 1 < image.height)
                ConvertRowPair<true>(t, y0, luma.Row(fy + 1) + image.x, cb, cr, out0,
                                     reinterpret_cast<uint32_t*>(destination + intptr_t(py + 1) * pitch), image.width);
            else
                ConvertRowPair<false>(t, y0, nullptr, cb, cr, out0, nullptr, image.width);
        }
        return true;
    }
    ForEachBlock(t, image, [&](int px, int py, const Chroma* block, int columns, int rows) {
        for (int r = 0; r < rows; ++r) {
            const uint8_t* samples = luma.Row(image.y + py + r) + image.x + px;
            auto* out = reinterpret_cast<uint32_t*>(destination + intptr_t(py + r) * pitch) + px;
            for (int k = 0; k < columns; ++k)
                out[k] = Pixel(t, samples[k], block[r * 2 + k]);
        }
    });
    return true;
}

bool ConvertYCbCrToArgbWithAlpha(const YCbCrImage& image, const YCbCrImage& alpha, uint8_t* destination, int pitch)
{
    // Everything is tested before the first write. The two pictures may sit at different offsets
    // in their frames, and the alpha picture's chroma planes are not needed.
    if (alpha.width != image.width || alpha.height != image.height || !HoldsPicture(image) || !HoldsPictureLuma(alpha))
        return false;
    const YCbCrTables& t = InitYCbCrTables();
    const YCbCrPlane& luma = image.planes[0];
    const YCbCrPlane& alphaLuma = alpha.planes[0];
    ForEachBlock(t, image, [&](int px, int py, const Chroma* block, int columns, int rows) {
        uint8_t a[4] = {0, 0, 0, 0};
        bool any = false;
        for (int r = 0; r < rows; ++r)
            for (int k = 0; k < columns; ++k) {
                a[r * 2 + k] = AlphaOf(alphaLuma.Row(alpha.y + py + r)[alpha.x + px + k]);
                any = any || a[r * 2 + k] != 0;
            }
        for (int r = 0; r < rows; ++r) {
            auto* out = reinterpret_cast<uint32_t*>(destination + intptr_t(py + r) * pitch) + px;
            // A block with no alpha skips the colour conversion altogether. If any of its pixels
            // has alpha, the others keep their colour with alpha 0.
            if (!any) {
                for (int k = 0; k < columns; ++k)
                    out[k] = 0;
                continue;
            }
            const uint8_t* samples = luma.Row(image.y + py + r) + image.x + px;
            // Pixel returns an opaque value, so its top byte is masked off before the alpha goes
            // in.
            for (int k = 0; k < columns; ++k)
                out[k] = (Pixel(t, samples[k], block[r * 2 + k]) & 0x00FFFFFFu) | uint32_t(a[r * 2 + k]) << 24;
        }
    });
    return true;
}

} // namespace Qel
