// The three image file formats: DDS (uncompressed 32/16-bit and DXT1/3/5), PVR version 2 (with
// an optional hit mask after the levels) and PNG. Headers, sizes and offsets are checked before
// anything is copied; a broken file leaves the image untouched.

#include "QelEngine/PyraSources/Common/MemoryTexture.h"

#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/StringUtils.h"

#include "Host/Os/Bytes.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

namespace Qel {
namespace {

using Host::Os::LoadLE32;

// Bytes of the first levels of a chain whose level i is max(1, side >> i) rounded as the format
// stores it; -1 when they do not fit in an int.
int64_t ChainBytes(int format, int width, int height, int levels)
{
    int64_t total = 0;
    for (int i = 0; i < levels; ++i)
        total += MemoryTexture::LevelSize(format, width, height, i);
    return total;
}

std::string CheckSize(const char* kind, uint32_t w, uint32_t h)
{
    if (w == 0 || h == 0 || w > uint32_t(MemoryTexture::MaxSide) || h > uint32_t(MemoryTexture::MaxSide))
        return Sprintf("%s image size %ux%u is outside 1..%d", kind, w, h, MemoryTexture::MaxSide);
    return {};
}

// Copies one level of whole blocks stored columns x rows pixels wide and high into the top-left
// corner of a level of the image that is at least as large.
void CopyBlocks(int format, const uint8_t* from, int columns, int rows, uint8_t* to, int toColumns)
{
    const size_t blockBytes = size_t(GetBitsPerPixel(format)) * 16 / 8;
    const size_t rowBytes = size_t(columns / 4) * blockBytes, toRowBytes = size_t(toColumns / 4) * blockBytes;
    for (int y = 0; y < rows / 4; ++y)
        std::memcpy(to + size_t(y) * toRowBytes, from + size_t(y) * rowBytes, rowBytes);
}

} // namespace

std::string MemoryTexture::LoadDDS(const uint8_t* b, size_t size)
{
    constexpr size_t HeaderEnd = 128;
    if (size < HeaderEnd || std::memcmp(b, "DDS ", 4) != 0 || LoadLE32(b + 4) != 124)
        return "Invalid DDS header";
    TextureFormat f = FormatRGBA8;
    const uint32_t flags = LoadLE32(b + 80);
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
        const uint32_t bits = LoadLE32(b + 88);
        if (bits == 32)
            f = FormatRGBA8;
        else if (bits == 16)
            f = FormatRGBA4;
        else
            return "Unsupported DDS pixel format";
    }
    const uint32_t w = LoadLE32(b + 16), h = LoadLE32(b + 12);
    if (std::string error = CheckSize("DDS", w, h); !error.empty())
        return error;
    const uint32_t mips = LoadLE32(b + 28);
    const int levels = mips > 1 ? int(std::min<uint32_t>(mips, 1000)) : 1;
    if (levels > MaxLevels)
        return Sprintf("DDS file has %u mip levels, at most %d are allowed", mips, MaxLevels);
    // The scale words are read for completeness; images keep the scales 1.
    float hs = 1.0f, vs = 1.0f;
    if (LoadLE32(b + 32) != 0 && LoadLE32(b + 36) != 0) {
        hs = float(w) / float(LoadLE32(b + 32));
        vs = float(h) / float(LoadLE32(b + 36));
    }
    // Two layouts of a DXT chain: ours sizes level i from the block-rounded size halved i times;
    // common writers halve the picture's size and round each level up to whole blocks, so that
    // their levels are smaller for sides that are no multiple of 4 << i. A file is read in our
    // layout when it is long enough for it, and in the writers' when its length is exactly
    // theirs. Uncompressed levels are the same in both.
    const int stored = IsDXTFormat(f) ? int((w + 3) & ~3u) : int(w);
    const int storedH = IsDXTFormat(f) ? int((h + 3) & ~3u) : int(h);
    const int64_t available = int64_t(size - HeaderEnd);
    bool halvedPicture = false;
    if (ChainBytes(f, stored, storedH, levels) > available) {
        if (ChainBytes(f, int(w), int(h), levels) != available)
            return "DDS file is shorter than its levels";
        halvedPicture = true;
    }

    Create(int(w), int(h), f, hs, vs, levels);
    m_hitMask.reset();
    size_t at = HeaderEnd;
    for (int i = 0; i < levels; ++i) {
        if (!halvedPicture) {
            std::memcpy(m_levels[i].data(), b + at, m_levels[i].size());
            at += m_levels[i].size();
            continue;
        }
        int columns = 0, rows = 0, toColumns = 0, toRows = 0;
        LevelExtent(f, int(w), int(h), i, columns, rows);
        LevelExtent(f, allocatedWidth, allocatedHeight, i, toColumns, toRows);
        CopyBlocks(f, b + at, columns, rows, m_levels[i].data(), toColumns);
        at += size_t(LevelSize(f, int(w), int(h), i));
    }
    return {};
}

std::string MemoryTexture::LoadPVR(const uint8_t* b, size_t size)
{
    constexpr size_t HeaderSize = 52;
    if (size < HeaderSize || LoadLE32(b) != HeaderSize || std::memcmp(b + 44, "PVR!", 4) != 0 ||
        LoadLE32(b + 48) == 0)
        return "Invalid PVR header";
    const uint32_t flags = LoadLE32(b + 16);
    const uint32_t type = flags & 0xFF;
    const bool compressed = type == 24 || type == 25;
    if ((flags & 0x200) && !compressed)
        return "PVR uncompressed texture should be untwiddled.\n";
    if (flags & 0x1000)
        return "Cubemaps are not supported.\n";
    if (LoadLE32(b + 48) != 1)
        return "Multi-surface pvr files are not supported.\n";
    const bool alpha = LoadLE32(b + 40) != 0;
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
    const uint32_t mips = LoadLE32(b + 12);
    if ((flags & 0x100) && mips >= uint32_t(MaxLevels))
        return Sprintf("PVR file has %u mip levels, at most %d are allowed", mips + 1, MaxLevels);
    const int levels = (flags & 0x100) ? int(mips) + 1 : 1;
    const uint32_t w = LoadLE32(b + 8), h = LoadLE32(b + 4);
    if (std::string error = CheckSize("PVR", w, h); !error.empty())
        return error;
    if (compressed && (w != h || (w & (w - 1)) != 0))
        return Sprintf("PVRTC image size %ux%u is not a square of a power of two", w, h);
    const int64_t total = ChainBytes(f, int(w), int(h), levels);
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

constexpr png_uint_32 PngSideLimit = 0xFFFF;

// The width and height that the file's header chunk declares, read before libpng sees the file so
// that every size the engine refuses is told by its own message, whatever libpng makes of it. False
// when the bytes after the signature are not a whole header chunk: libpng then says what is wrong.
bool PeekPngSize(const uint8_t* bytes, size_t size, uint32_t& width, uint32_t& height)
{
    // Signature (8), then the chunk's length (4), its type (4), width (4) and height (4), all big endian.
    constexpr size_t SizeEnd = 24;
    const auto big = [&](size_t at) {
        return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
    };
    if (size < SizeEnd || big(8) != 13 || std::memcmp(bytes + 12, "IHDR", 4) != 0)
        return false;
    width = big(16);
    height = big(20);
    return true;
}

// The pixels as libpng hands them over after the transforms below.
struct PngLayout {
    png_uint_32 width = 0, height = 0;
    int colourType = 0;
    int passes = 1;
    size_t rowBytes = 0;
};

// Reads the header and sets up the conversion: 16-bit samples truncated to their high byte, low
// depths unpacked, palettes looked up, transparency chunks made alpha, grey copied to red, green
// and blue, and red and blue exchanged, so that rows arrive in the byte order the texture keeps.
// libpng's errors jump back here; nothing with a destructor lives in this frame.
bool ReadPngHeader(png_structp png, png_infop info, PngLayout& layout)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    // The declared size was checked before; libpng's own limit stays as a second guard.
    png_set_user_limits(png, PngSideLimit, PngSideLimit);
    // Ancillary chunks other than transparency are passed over unread: nothing here uses them.
    static const png_byte used[] = {'t', 'R', 'N', 'S', '\0'};
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_AS_DEFAULT, used, 1);
#ifdef PNG_IGNORE_ADLER32
    // The image data's own checksum is left unchecked: its chunks' CRCs, which libpng checks, cover
    // the same bytes, and summing them again took a tenth of decoding.
    png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#endif
    png_read_info(png, info);
    png_set_strip_16(png);
    png_set_packing(png);
    png_set_expand(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    layout.passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    layout.width = png_get_image_width(png, info);
    layout.height = png_get_image_height(png, info);
    layout.colourType = png_get_color_type(png, info);
    layout.rowBytes = png_get_rowbytes(png, info);
    return true;
}

// Decodes every row (every pass of an interlaced file) straight into pixels, then reads the
// chunks after the image data. As above, nothing with a destructor lives in this frame.
bool ReadPngRows(png_structp png, png_infop info, const PngLayout& layout, uint8_t* pixels)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    for (int pass = 0; pass < layout.passes; ++pass)
        for (png_uint_32 y = 0; y < layout.height; ++y)
            png_read_row(png, pixels + size_t(y) * layout.rowBytes, nullptr);
    png_read_end(png, info);
    return true;
}

} // namespace

std::string MemoryTexture::LoadPNG(const uint8_t* bytes, size_t size)
{
    if (size < 8 || png_sig_cmp(bytes, 0, 8) != 0)
        return "Invalid PNG header";
    if (uint32_t w = 0, h = 0; PeekPngSize(bytes, size, w, h))
        if (std::string error = CheckSize("PNG", w, h); !error.empty())
            return error;
    PngSource source{bytes, size, 0, {}};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, &PngError, &PngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_read_struct(png ? &png : nullptr, nullptr, nullptr);
        return "Failed to initialize PNG decoder";
    }
    png_set_read_fn(png, &source, &PngRead);
    std::string error;
    PngLayout layout;
    LevelBytes pixels;
    if (!ReadPngHeader(png, info, layout)) {
        error = source.error;
    } else if (layout.colourType != PNG_COLOR_TYPE_RGB && layout.colourType != PNG_COLOR_TYPE_RGB_ALPHA) {
        error = "Unsupported PNG color type";
    } else if (error = CheckSize("PNG", layout.width, layout.height); error.empty()) {
        const bool hasAlpha = layout.colourType == PNG_COLOR_TYPE_RGB_ALPHA;
        const TextureFormat f = hasAlpha ? FormatRGBA8 : FormatRGB8;
        QEL_ASSERT(layout.rowBytes == size_t(layout.width) * (hasAlpha ? 4 : 3));
        // The rows go straight into the buffer that becomes the image's level (every byte of it is
        // written, so it is not cleared first); the image itself changes only once the whole file
        // has decoded.
        pixels.resize(size_t(LevelSize(f, int(layout.width), int(layout.height), 0)));
        if (ReadPngRows(png, info, layout, pixels.data())) {
            SetUp(int(layout.width), int(layout.height), f, 1);
            m_levels[0] = std::move(pixels);
            m_hitMask.reset();
        } else {
            error = source.error;
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return error;
}

} // namespace Qel
