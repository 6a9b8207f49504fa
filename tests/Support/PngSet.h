/*
 * Builds each picture once as integer samples at the file's own depth, then sends them down two
 * paths. One packs them into rows and has libpng encode them into memory; the other works out the
 * expected pixels straight from the samples. No PNG is read back here, so the expectation doesn't
 * lean on any decoder. Everything derives from the seed, so equal arguments give the same samples
 * and expected pixels.
 */
#pragma once
// A set of PNG files written with libpng, one for every colour type and bit depth, each with and
// without a transparency chunk where the type allows one, plain and Adam7-interlaced, together with
// the pixels the engine must decode from each: rows of blue, green, red (and alpha when the file
// has alpha or transparency), 16-bit samples truncated to their high byte, grey copied to all three
// colours, palette entries looked up, transparency turned into alpha. Gamma chunks are ignored.
// The pictures mix gradients, grain and flat areas, so they compress as real art does.

#include <png.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace QelTest {

// One test case: the encoded bytes in memory, the parameters that made them and the pixels to
// compare a decode with.
struct PngFile {
    std::string name;
    int colourType = 0;
    int depth = 0;
    bool transparency = false;
    bool interlaced = false;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> file;
    int channels = 0; // of the decoded pixels: 3 or 4
    // Holds width * height * channels bytes, top row first, with no padding between rows.
    std::vector<uint8_t> expected;
};

namespace PngSetDetail {

// Mixes the bits with wrapping unsigned arithmetic, so a given input gives the same value on every
// platform.
inline uint32_t Hash(uint32_t x)
{
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    return x ^ (x >> 16);
}

// Counts the samples stored per pixel in the file, which can differ from the decoded channels: a
// palette file stores one index but decodes to 3 or 4.
inline int FileChannels(int colourType)
{
    switch (colourType) {
    case PNG_COLOR_TYPE_GRAY: return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
    default: return 1; // palette index
    }
}

// The value the flat areas hold: also the transparent value of grey and colour files.
inline int FlatValue(int channel, int maximum)
{
    // With a maximum of 255 the channels get 51, 102, 153 and 204; at one or two bits, channel 0
    // rounds down to 0.
    return (maximum * (channel + 1)) / 5;
}

// Encodes rows already packed at the file's depth and appends the PNG to out. Palette files pass
// their transparency in alphas, grey and colour files in transparent; with neither, no tRNS chunk
// is written.
inline void Write(std::vector<uint8_t>& out, int w, int h, int colourType, int depth, bool interlaced,
                  const std::vector<std::vector<uint8_t>>& rows, const std::vector<png_color>& palette,
                  const std::vector<uint8_t>& alphas, const png_color_16* transparent, bool gamma)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, size_t length) {
            auto* o = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
            o->insert(o->end(), data, data + length);
        },
        nullptr);
    png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), depth, colourType,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!palette.empty())
        png_set_PLTE(png, info, palette.data(), int(palette.size()));
    if (!alphas.empty() || transparent)
        png_set_tRNS(png, info, alphas.empty() ? nullptr : alphas.data(), int(alphas.size()), transparent);
    if (gamma)
        png_set_gAMA(png, info, 1.0 / 2.2);
    // Writes the chunks that precede the image data, so the header, palette, transparency and
    // gamma must all be set before it.
    png_write_info(png, info);
    std::vector<png_bytep> pointers;
    for (const std::vector<uint8_t>& row : rows)
        pointers.push_back(const_cast<png_bytep>(row.data()));
    // Takes whole, uninterlaced rows even for Adam7, since libpng splits them into the passes
    // itself.
    png_write_image(png, pointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
}

} // namespace PngSetDetail

// One file of the set.
inline PngFile MakePngFile(int colourType, int depth, bool transparency, bool interlaced, int w, int h,
                           uint32_t seed)
{
    using namespace PngSetDetail;
    PngFile f;
    f.colourType = colourType;
    f.depth = depth;
    f.transparency = transparency;
    f.interlaced = interlaced;
    f.width = w;
    f.height = h;
    const char* typeName = colourType == PNG_COLOR_TYPE_GRAY         ? "grey"
                           : colourType == PNG_COLOR_TYPE_GRAY_ALPHA ? "grey+alpha"
                           : colourType == PNG_COLOR_TYPE_RGB        ? "rgb"
                           : colourType == PNG_COLOR_TYPE_RGB_ALPHA  ? "rgba"
                                                                     : "palette";
    f.name = std::string(typeName) + std::to_string(depth) + (transparency ? "+tRNS" : "") +
             (interlaced ? " interlaced" : "") + " " + std::to_string(w) + "x" + std::to_string(h);

    const int channels = FileChannels(colourType);
    const bool isPalette = colourType == PNG_COLOR_TYPE_PALETTE;
    const int maximum = (1 << depth) - 1;
    // A palette is as large as the depth can index: 2, 4, 16 or 256 entries.
    const int entries = isPalette ? std::min(256, 1 << depth) : 0;
    std::vector<png_color> palette;
    std::vector<uint8_t> alphas;
    for (int i = 0; i < entries; ++i) {
        const uint32_t r = Hash(seed * 977u + uint32_t(i));
        palette.push_back({uint8_t(r), uint8_t(r >> 8), uint8_t(r >> 16)});
    }
    // Only the first half of the entries get an alpha, which PNG allows; the rest must decode as
    // opaque. A 4-bit palette has 16 entries and 8 alphas, so indices 8 to 15 stay at 255.
    if (isPalette && transparency)
        for (int i = 0; i < std::max(1, entries / 2); ++i)
            alphas.push_back(uint8_t(Hash(seed + 31u * uint32_t(i)) >> 24));

    // Samples at the file's depth, channel by channel.
    std::vector<int> samples(size_t(w) * size_t(h) * size_t(channels));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Flat areas are 8x8 blocks whose column and row numbers add up to a multiple of 5, so
            // the top left block is always flat.
            const bool flat = ((x / 8 + y / 8) % 5) == 0;
            const uint32_t grain = Hash(seed ^ uint32_t(y * 65599 + x));
            for (int c = 0; c < channels; ++c) {
                int v;
                if (isPalette) {
                    v = flat ? 0 : int((uint32_t(x + 3 * y) + (grain & 3)) % uint32_t(entries));
                } else if (flat) {
                    v = FlatValue(c, maximum);
                } else {
                    // The divisor exceeds the largest possible sum, so the ramp stays below
                    // maximum. For a 32x32 picture at 8 bits, x = 10, y = 0, c = 0 gives 30 * 255
                    // / 320 = 23. The product is 64-bit because 16-bit samples could overflow an
                    // int.
                    const int64_t ramp = int64_t(x * 3 + y * 2 + c * 40) * maximum / (3 * w + 2 * h + 160);
                    // Gives -4 to 4, from different bits of the grain for each channel. The next
                    // line scales it with the depth, by 3 at 8 bits and 1023 at 16, and clamps the
                    // sum to the sample range.
                    const int64_t noise = int64_t((grain >> (c * 5)) % 9) - 4;
                    v = int(std::clamp<int64_t>(ramp + noise * std::max(1, maximum / 64), 0, maximum));
                }
                samples[(size_t(y) * size_t(w) + size_t(x)) * size_t(channels) + size_t(c)] = v;
            }
        }

    // Packed rows as the file stores them.
    std::vector<std::vector<uint8_t>> rows(static_cast<size_t>(h));
    for (int y = 0; y < h; ++y) {
        std::vector<uint8_t>& row = rows[size_t(y)];
        // Rounds up to whole bytes: five 2-bit samples take 10 bits, so 2 bytes. The zero fill
        // matters because samples below 8 bits are ORed in.
        row.assign((size_t(w) * size_t(channels) * size_t(depth) + 7) / 8, 0);
        for (int i = 0; i < w * channels; ++i) {
            const int v = samples[size_t(y) * size_t(w) * size_t(channels) + size_t(i)];
            if (depth == 16) {
                // PNG stores 16-bit samples with the high byte first.
                row[size_t(2 * i)] = uint8_t(v >> 8);
                row[size_t(2 * i + 1)] = uint8_t(v);
            } else if (depth == 8) {
                row[size_t(i)] = uint8_t(v);
            } else {
                const int bit = i * depth;
                // The leftmost sample goes into the highest bits. At depth 2, sample 5 starts at
                // bit 10, so it lands in byte 1 shifted left by 4.
                row[size_t(bit / 8)] |= uint8_t(v << (8 - depth - bit % 8));
            }
        }
    }

    png_color_16 transparent{};
    const bool keyed = transparency && !isPalette;
    if (keyed) {
        // The key equals the flat areas' samples at the file's depth, so those blocks must decode
        // as fully transparent.
        transparent.gray = png_uint_16(FlatValue(0, maximum));
        transparent.red = png_uint_16(FlatValue(0, maximum));
        transparent.green = png_uint_16(FlatValue(1, maximum));
        transparent.blue = png_uint_16(FlatValue(2, maximum));
    }
    // Odd seeds add a gamma chunk; the expected pixels below take no account of it.
    Write(f.file, w, h, colourType, depth, interlaced, rows, palette, alphas, keyed ? &transparent : nullptr,
          seed % 2 == 1);

    // What the engine decodes.
    const bool hasAlpha = (colourType & PNG_COLOR_MASK_ALPHA) || transparency;
    f.channels = hasAlpha ? 4 : 3;
    f.expected.reserve(size_t(w) * size_t(h) * size_t(f.channels));
    // Below 16 bits the scaling is exact, as 255 is divisible by 1, 3, 15 and 255: a 4-bit 3
    // becomes 51.
    const auto to8 = [depth, maximum](int v) { return depth == 16 ? uint8_t(v >> 8) : uint8_t(v * 255 / maximum); };
    for (size_t p = 0; p < size_t(w) * size_t(h); ++p) {
        const int* s = &samples[p * size_t(channels)];
        uint8_t r, g, b, a = 255;
        if (isPalette) {
            const png_color& entry = palette[size_t(s[0])];
            r = entry.red, g = entry.green, b = entry.blue;
            if (size_t(s[0]) < alphas.size())
                a = alphas[size_t(s[0])];
        } else if (channels <= 2) {
            // The key is compared with the full sample, not the reduced one. At 16 bits the key is
            // 13107; 13108 also reduces to 51 but stays opaque. Grain that happens to hit the key
            // turns transparent too.
            r = g = b = to8(s[0]);
            if (channels == 2)
                a = to8(s[1]);
            else if (keyed && s[0] == transparent.gray)
                a = 0;
        } else {
            r = to8(s[0]), g = to8(s[1]), b = to8(s[2]);
            if (channels == 4)
                a = to8(s[3]);
            else if (keyed && s[0] == transparent.red && s[1] == transparent.green && s[2] == transparent.blue)
                a = 0;
        }
        f.expected.insert(f.expected.end(), {b, g, r});
        if (hasAlpha)
            f.expected.push_back(a);
    }
    return f;
}

// Every colour type and bit depth, with and without transparency, plain and interlaced.
inline std::vector<PngFile> MakePngSet(int w, int h, uint32_t seed = 1)
{
    struct Kind {
        int colourType;
        std::vector<int> depths;
        // False for the types with an alpha channel, because PNG forbids a tRNS chunk there.
        bool mayHaveTransparency;
    };
    const Kind kinds[] = {
        {PNG_COLOR_TYPE_GRAY, {1, 2, 4, 8, 16}, true},
        {PNG_COLOR_TYPE_RGB, {8, 16}, true},
        {PNG_COLOR_TYPE_PALETTE, {1, 2, 4, 8}, true},
        {PNG_COLOR_TYPE_GRAY_ALPHA, {8, 16}, false},
        {PNG_COLOR_TYPE_RGB_ALPHA, {8, 16}, false},
    };
    // Holds 26 plain files, then the same 26 kinds interlaced. The growing size is added to the
    // seed, so each file gets its own picture and gamma chunks alternate. Inserting a kind shifts
    // the seeds of all files after it.
    std::vector<PngFile> set;
    for (bool interlaced : {false, true})
        for (const Kind& kind : kinds)
            for (int depth : kind.depths)
                for (bool transparency : {false, true})
                    if (!transparency || kind.mayHaveTransparency)
                        set.push_back(MakePngFile(kind.colourType, depth, transparency, interlaced, w, h,
                                                  seed + uint32_t(set.size())));
    return set;
}

} // namespace QelTest
