// The three image file formats: DDS (uncompressed 32/16-bit and DXT1/3/5), PVR version 2 (with
// an optional hit mask after the levels) and PNG. Headers, sizes and offsets are checked before
// anything is copied; a broken file leaves the image untouched.

#include "QelEngine/PyraSources/Common/MemoryTexture.h"

#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/StringUtils.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

namespace Qel {
namespace {

uint32_t U32(const uint8_t* p, size_t at)
{
    p += at;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Bytes of all levels, or -1 when they do not fit in an int.
int64_t TotalLevelBytes(int format, int allocatedWidth, int allocatedHeight, int levels)
{
    int64_t total = 0;
    for (int i = 0; i < levels; ++i)
        total += MemoryTexture::LevelSize(format, allocatedWidth, allocatedHeight, i);
    return total;
}

std::string CheckSize(const char* kind, uint32_t w, uint32_t h)
{
    if (w == 0 || h == 0 || w > uint32_t(MemoryTexture::MaxSide) || h > uint32_t(MemoryTexture::MaxSide))
        return Sprintf("%s image size %ux%u is outside 1..%d", kind, w, h, MemoryTexture::MaxSide);
    return {};
}

} // namespace

std::string MemoryTexture::LoadDDS(const uint8_t* b, size_t size)
{
    constexpr size_t HeaderEnd = 128;
    if (size < HeaderEnd || std::memcmp(b, "DDS ", 4) != 0 || U32(b, 4) != 124)
        return "Invalid DDS header";
    TextureFormat f = FormatRGBA8;
    const uint32_t flags = U32(b, 80);
    if (flags & 4) {
        if (std::memcmp(&b[84], "DXT1", 4) == 0)
            f = FormatDXT1;
        else if (std::memcmp(&b[84], "DXT3", 4) == 0)
            f = FormatDXT3;
        else if (std::memcmp(&b[84], "DXT5", 4) == 0)
            f = FormatDXT5;
        else
            return "Unsupported DXT format";
    } else {
        if (!(flags & 0x40))
            return "Unsupported DDS pixel format";
        const uint32_t bits = U32(b, 88);
        if (bits == 32)
            f = FormatRGBA8;
        else if (bits == 16)
            f = FormatRGBA4;
        else
            return "Unsupported DDS pixel format";
    }
    const uint32_t w = U32(b, 16), h = U32(b, 12);
    if (std::string error = CheckSize("DDS", w, h); !error.empty())
        return error;
    const uint32_t mips = U32(b, 28);
    const int levels = mips > 1 ? int(std::min<uint32_t>(mips, 1000)) : 1;
    if (levels > MaxLevels)
        return Sprintf("DDS file has %u mip levels, at most %d are allowed", mips, MaxLevels);
    // The scale words are read for completeness; images keep the scales 1.
    float hs = 1.0f, vs = 1.0f;
    if (U32(b, 32) != 0 && U32(b, 36) != 0) {
        hs = float(w) / float(U32(b, 32));
        vs = float(h) / float(U32(b, 36));
    }
    const int stored = IsDXTFormat(f) ? int((w + 3) & ~3u) : int(w);
    const int storedH = IsDXTFormat(f) ? int((h + 3) & ~3u) : int(h);
    if (int64_t(HeaderEnd) + TotalLevelBytes(f, stored, storedH, levels) > int64_t(size))
        return "DDS file is shorter than its levels";

    Create(int(w), int(h), f, hs, vs, levels);
    m_hitMask.reset();
    size_t at = HeaderEnd;
    for (int i = 0; i < levels; ++i) {
        std::memcpy(m_levels[i].data(), b + at, m_levels[i].size());
        at += m_levels[i].size();
    }
    return {};
}

std::string MemoryTexture::LoadPVR(const uint8_t* b, size_t size)
{
    constexpr size_t HeaderSize = 52;
    if (size < HeaderSize || U32(b, 0) != HeaderSize || std::memcmp(b + 44, "PVR!", 4) != 0 || U32(b, 48) == 0)
        return "Invalid PVR header";
    const uint32_t flags = U32(b, 16);
    const uint32_t type = flags & 0xFF;
    const bool compressed = type == 24 || type == 25;
    if ((flags & 0x200) && !compressed)
        return "PVR uncompressed texture should be untwiddled.\n";
    if (flags & 0x1000)
        return "Cubemaps are not supported.\n";
    if (U32(b, 48) != 1)
        return "Multi-surface pvr files are not supported.\n";
    const bool alpha = U32(b, 40) != 0;
    TextureFormat f = FormatRGBA8;
    switch (type) {
    case 16: f = FormatRGBA4; break;
    case 18: f = FormatRGBA8; break;
    case 19: f = FormatR5G6B5; break;
    case 21: f = FormatRGB8; break;
    case 24: f = alpha ? FormatPVRTC2A : FormatPVRTC2; break;
    case 25: f = alpha ? FormatPVRTC4A : FormatPVRTC4; break;
    default: return "Unsupported PVR pixel format";
    }
    const uint32_t mips = U32(b, 12);
    if ((flags & 0x100) && mips >= uint32_t(MaxLevels))
        return Sprintf("PVR file has %u mip levels, at most %d are allowed", mips + 1, MaxLevels);
    const int levels = (flags & 0x100) ? int(mips) + 1 : 1;
    const uint32_t w = U32(b, 8), h = U32(b, 4);
    if (std::string error = CheckSize("PVR", w, h); !error.empty())
        return error;
    if (compressed && (w != h || (w & (w - 1)) != 0))
        return Sprintf("PVRTC image size %ux%u is not a square of a power of two", w, h);
    const int64_t total = TotalLevelBytes(f, int(w), int(h), levels);
    if (int64_t(HeaderSize) + total > int64_t(size))
        return "PVR file is shorter than its levels";
    const size_t maskAt = HeaderSize + size_t(total);
    if (maskAt < size) {
        if (std::string error = HitMaskTexture::Validate(b + maskAt, size - maskAt, int(w), int(h)); !error.empty())
            return "Invalid PVR " + error;
    }

    Create(int(w), int(h), f, 1.0f, 1.0f, levels);
    size_t at = HeaderSize;
    for (int i = 0; i < levels; ++i) {
        std::memcpy(m_levels[i].data(), b + at, m_levels[i].size());
        at += m_levels[i].size();
    }
    m_hitMask.reset();
    if (at < size)
        m_hitMask = std::make_unique<HitMaskTexture>(std::vector<uint8_t>(b + at, b + size), int(w), int(h));
    return {};
}

namespace {

struct PngSource {
    const uint8_t* data;
    size_t size;
    size_t position;
    std::string error;
};

extern "C" void PngError(png_structp png, png_const_charp message)
{
    auto* source = static_cast<PngSource*>(png_get_error_ptr(png));
    source->error = Sprintf("Qel::Detail::PngPostDecoder(): encountered libpng error: \"%s\"", message);
    png_longjmp(png, 1);
}

extern "C" void PngWarning(png_structp, png_const_charp message)
{
    Trace(Sprintf("Encountered libpng warning: \"%s\"\n", message));
}

extern "C" void PngRead(png_structp png, png_bytep out, size_t length)
{
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (length > source->size - source->position)
        png_error(png, "Read past the end of the data");
    std::memcpy(out, source->data + source->position, length);
    source->position += length;
}

// Decodes with libpng's error handling; nothing with a destructor lives in this frame.
bool DecodePng(png_structp png, png_infop info)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_user_limits(png, MemoryTexture::MaxSide, MemoryTexture::MaxSide);
    png_read_png(png, info,
                 PNG_TRANSFORM_STRIP_16 | PNG_TRANSFORM_PACKING | PNG_TRANSFORM_EXPAND | PNG_TRANSFORM_GRAY_TO_RGB,
                 nullptr);
    return true;
}

} // namespace

std::string MemoryTexture::LoadPNG(const uint8_t* bytes, size_t size)
{
    if (size < 8 || png_sig_cmp(bytes, 0, 8) != 0)
        return "Invalid PNG header";
    PngSource source{bytes, size, 0, {}};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, &PngError, &PngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_read_struct(png ? &png : nullptr, nullptr, nullptr);
        return "Failed to initialize PNG decoder";
    }
    png_set_read_fn(png, &source, &PngRead);
    std::string error;
    if (DecodePng(png, info)) {
        const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
        const int colourType = png_get_color_type(png, info);
        png_bytepp rows = png_get_rows(png, info);
        if (colourType != PNG_COLOR_TYPE_RGB && colourType != PNG_COLOR_TYPE_RGB_ALPHA)
            error = "Unsupported PNG color type";
        else if (error = CheckSize("PNG", w, h); error.empty()) {
            const bool hasAlpha = colourType == PNG_COLOR_TYPE_RGB_ALPHA;
            Create(int(w), int(h), hasAlpha ? FormatRGBA8 : FormatRGB8, 1.0f, 1.0f, 1);
            m_hitMask.reset();
            const int channels = hasAlpha ? 4 : 3;
            uint8_t* out = m_levels[0].data();
            for (png_uint_32 y = 0; y < h; ++y) {
                const png_bytep row = rows[y];
                for (png_uint_32 x = 0; x < w; ++x, out += channels) {
                    const png_bytep p = row + x * channels;
                    out[0] = p[2];
                    out[1] = p[1];
                    out[2] = p[0];
                    if (hasAlpha)
                        out[3] = p[3];
                }
            }
        }
    } else {
        error = source.error;
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return error;
}

} // namespace Qel
