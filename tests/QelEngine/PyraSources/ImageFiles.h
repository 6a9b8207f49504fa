/*
 * Builds image files in memory for the loader tests, so that a test controls each header field and
 * payload byte. The DDS, PVR and hit mask builders start from a zeroed header or offset table,
 * fill it through Put32 and Append the payload, while MakePng leaves the encoding to libpng.
 * Declared sizes are not checked against the payload, so a test can ask for a file too short for
 * its header.
 */
#pragma once
// Image files made by the tests: DDS and PVR headers around given level bytes, and PNGs written
// with libpng.

#include "Host/Os/Bytes.h"

#include <png.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace Qel::Testing {

using Bytes = std::vector<uint8_t>;

// Grows the buffer with zeros when the field lies past its end, and never shrinks it.
inline void Put32(Bytes& b, size_t at, uint32_t v)
{
    if (b.size() < at + 4)
        b.resize(at + 4);
    Host::Os::StoreLE32(b.data() + at, v);
}

inline void Append(Bytes& b, const Bytes& more)
{
    b.insert(b.end(), more.begin(), more.end());
}

// fourCC empty: an uncompressed image of bitCount bits.
inline Bytes MakeDds(int width, int height, const std::string& fourCC, int bitCount, int mipCount,
                     const Bytes& levels)
{
    Bytes b(128, 0);
    std::memcpy(b.data(), "DDS ", 4);
    Put32(b, 4, 124);
    Put32(b, 12, uint32_t(height));
    Put32(b, 16, uint32_t(width));
    Put32(b, 28, uint32_t(mipCount));
    if (!fourCC.empty()) {
        Put32(b, 80, 4);
        // Four bytes are copied whatever the string's length, so the code needs at least four
        // characters.
        std::memcpy(b.data() + 84, fourCC.data(), 4);
    } else {
        Put32(b, 80, 0x40);
        Put32(b, 88, uint32_t(bitCount));
    }
    Append(b, levels);
    return b;
}

inline Bytes MakePvr(int width, int height, uint32_t flags, uint32_t alphaMask, int mipCount, const Bytes& data,
                     uint32_t surfaces = 1)
{
    Bytes b(52, 0);
    Put32(b, 0, 52);
    Put32(b, 4, uint32_t(height));
    Put32(b, 8, uint32_t(width));
    Put32(b, 12, uint32_t(mipCount));
    Put32(b, 16, flags);
    // Counts all of data, including a hit mask passed in it; bytes a test appends to the result
    // later are not counted.
    Put32(b, 20, uint32_t(data.size()));
    Put32(b, 40, alphaMask);
    std::memcpy(b.data() + 44, "PVR!", 4);
    Put32(b, 48, surfaces);
    Append(b, data);
    return b;
}

// A hit mask: each row given as its run lengths (outside first).
inline Bytes MakeHitMask(const std::vector<Bytes>& rows)
{
    Bytes b(rows.size() * 4, 0);
    for (size_t i = 0; i < rows.size(); ++i) {
        // The offset is taken before the row is appended: rows of 3 and 2 bytes start at 8 and 11.
        Put32(b, i * 4, uint32_t(b.size()));
        Append(b, rows[i]);
    }
    return b;
}

// A PNG of the libpng colour type and bit depth; samples row by row as libpng takes them.
inline Bytes MakePng(int width, int height, int colourType, int bitDepth, const Bytes& samples,
                     const std::vector<png_color>& palette = {}, const Bytes& transparency = {})
{
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, size_t length) {
            auto* o = static_cast<Bytes*>(png_get_io_ptr(p));
            o->insert(o->end(), data, data + length);
        },
        nullptr);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), bitDepth, colourType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!palette.empty())
        png_set_PLTE(png, info, palette.data(), int(palette.size()));
    if (!transparency.empty())
        png_set_tRNS(png, info, transparency.data(), int(transparency.size()), nullptr);
    png_write_info(png, info);
    // The row length is derived from the samples, so height must not be zero: 12 bytes of 2 x 1
    // rgb16 make one row of 12.
    const size_t rowBytes = samples.size() / size_t(height);
    for (int y = 0; y < height; ++y)
        png_write_row(png, samples.data() + size_t(y) * rowBytes);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

} // namespace Qel::Testing
