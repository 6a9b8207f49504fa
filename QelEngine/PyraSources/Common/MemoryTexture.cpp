/*
 * Holds an image as one byte vector per level and reads single pixels back out of level 0. Loading
 * narrows from path to stream to bytes and ends in TryLoad, which picks the decoder and returns an
 * error text; Load turns that text into a panic. Level sizes come from LevelExtent, so Create,
 * GetLevelSize and the DXT check in ReadPixel agree on them. The shape fields and the level
 * vectors describe one image and have to change together.
 */
#include "QelEngine/PyraSources/Common/MemoryTexture.h"

#include "QelEngine/PyraSources/Common/DXTDecoder.h"

#include "QelEngine/Common/FileStream.h"
#include "QelEngine/Common/FileSystem.h"
#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/StringUtils.h"

#include "Host/Os/Bytes.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace Qel {

ImageType GetImageType(const std::string& path)
{
    std::string extension = FileSystem::GetExtension(path);
    // std::tolower is undefined for negative values other than EOF, so each character goes in as
    // an unsigned char.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    if (extension == "png")
        return ImagePNG;
    if (extension == "dds")
        return ImageDDS;
    if (extension == "pvr")
        return ImagePVR;
    return ImageUnknown;
}

MemoryTexture::MemoryTexture(int w, int h, TextureFormat f, float hs, float vs, int levelCount)
{
    Create(w, h, f, hs, vs, levelCount);
}

MemoryTexture::~MemoryTexture() = default;

// Halves the sides per level, never below 1, then pads to what the block format stores. A DXT
// image 20 wide has 20 >> 3 = 2 columns at level 3 and stores 4. The PVRTC minimums amount to two
// blocks each way, the same floor that GetPVRTCDataSize applies.
void MemoryTexture::LevelExtent(int f, int allocatedW, int allocatedH, int level, int& columns, int& rows)
{
    columns = std::max(1, allocatedW >> level);
    rows = std::max(1, allocatedH >> level);
    if (IsDXTFormat(f)) {
        columns = (columns + 3) & ~3;
        rows = (rows + 3) & ~3;
    } else if (f == FormatPVRTC2 || f == FormatPVRTC2A) {
        columns = std::max(columns, 16);
        rows = std::max(rows, 8);
    } else if (f == FormatPVRTC4 || f == FormatPVRTC4A) {
        columns = std::max(columns, 8);
        rows = std::max(rows, 8);
    }
}

int MemoryTexture::LevelSize(int f, int allocatedW, int allocatedH, int level)
{
    int columns = 0, rows = 0;
    LevelExtent(f, allocatedW, allocatedH, level, columns, rows);
    return int((int64_t(rows) * GetBitsPerPixel(f) * columns + 7) / 8);
}

void MemoryTexture::Create(int w, int h, TextureFormat f, float, float, int levelCount)
{
    // Comes first because it sets the allocated sizes that LevelSize reads below. With a zero side
    // the levels stay empty.
    SetUp(w, h, f, levelCount);
    if (w > 0 && h > 0)
        for (int i = 0; i < levelCount; ++i)
            m_levels[i].assign(size_t(LevelSize(f, allocatedWidth, allocatedHeight, i)), 0);
}

void MemoryTexture::SetUp(int w, int h, TextureFormat f, int levelCount)
{
    // Clears every slot, not just levelCount of them, so a longer chain from an earlier image
    // leaves nothing behind.
    for (LevelBytes& level : m_levels)
        level = {};
    horizontalScale = verticalScale = 1.0f;
    QEL_ASSERT(w >= 0 && w <= MaxSide);
    QEL_ASSERT(h >= 0 && h <= MaxSide);
    QEL_ASSERT(levelCount >= 1 && levelCount <= MaxLevels);
    width = allocatedWidth = w;
    height = allocatedHeight = h;
    format = f;
    m_levelCount = levelCount;
    if (IsDXTFormat(f)) {
        // Rounds up to whole 4 x 4 blocks: a width of 5 is allocated as 8, while width itself
        // stays 5.
        allocatedWidth = (w + 3) & ~3;
        allocatedHeight = (h + 3) & ~3;
    } else if (IsPVRTCFormat(f)) {
        QEL_ASSERT(w == h);
        // w & (w - 1) drops the lowest set bit, so only a power of two gives 0: 64 & 63 is 0, but
        // 96 & 95 is 64.
        QEL_ASSERT(w > 0 && (w & (w - 1)) == 0);
    }
}

void MemoryTexture::TakeShapeOf(const MemoryTexture& other)
{
    format = other.format;
    horizontalScale = other.horizontalScale;
    verticalScale = other.verticalScale;
    width = other.width;
    height = other.height;
    allocatedWidth = other.allocatedWidth;
    allocatedHeight = other.allocatedHeight;
    m_levelCount = other.m_levelCount;
}

MemoryTexture& MemoryTexture::operator=(const MemoryTexture& other)
{
    if (this == &other)
        return *this;
    TakeShapeOf(other);
    for (int i = 0; i < LevelSlots; ++i) {
        // The vector's own copy goes through the allocator's construct byte by byte; size the
        // level (left uninitialised, nothing of the old bytes moved) and copy it as one block.
        LevelBytes& to = m_levels[i];
        const LevelBytes& from = other.m_levels[i];
        // An empty level takes a fresh vector, which also lets go of the old buffer and keeps
        // memcpy away from the null pointer an empty vector may return.
        if (from.empty()) {
            to = LevelBytes();
            continue;
        }
        to.clear();
        to.resize(from.size());
        std::memcpy(to.data(), from.data(), from.size());
    }
    return *this;
}

MemoryTexture& MemoryTexture::operator=(MemoryTexture&& other) noexcept
{
    // Without this test a self-move would go on to zero the sizes of the very image it should
    // keep.
    if (this == &other)
        return *this;
    TakeShapeOf(other);
    for (int i = 0; i < LevelSlots; ++i)
        m_levels[i] = std::exchange(other.m_levels[i], LevelBytes());
    // What is left is an empty image, whose pixels are all outside it.
    other.width = other.height = other.allocatedWidth = other.allocatedHeight = 0;
    // One level, as in a default-constructed image, since the count starts at 1 even when there
    // are no pixels.
    other.m_levelCount = 1;
    return *this;
}

uint8_t* MemoryTexture::GetLevelData(int level)
{
    QEL_ASSERT(level >= 0 && level < LevelSlots);
    return m_levels[level].data();
}

const uint8_t* MemoryTexture::GetLevelData(int level) const
{
    QEL_ASSERT(level >= 0 && level < LevelSlots);
    return m_levels[level].data();
}

// Computed from the shape, not from the stored bytes: a 0 x 0 RGBA8 image still gives 4, because
// LevelExtent never goes below one pixel, though its levels are empty.
int MemoryTexture::GetLevelSize(int level) const
{
    return LevelSize(format, allocatedWidth, allocatedHeight, level);
}

void MemoryTexture::LoadFromFile(const std::string& path)
{
    FileStream stream(path, ModeRead | ModeShareRead);
    LoadFromStream(stream, GetImageType(path), path);
}

void MemoryTexture::LoadFromStream(Stream& stream, ImageType type, const std::string& name)
{
    const int32_t size = std::max(stream.GetSize(), 0);
    // The extra byte keeps the buffer non-empty, so data() is a real pointer even for a stream of
    // size 0; the decoder is still told the true size.
    std::vector<uint8_t> buffer(size_t(size) + 1);
    if (stream.Read(buffer.data(), size, true) != size)
        QEL_PANIC(name.empty() ? std::string("Stream read error") : Sprintf("Stream read error (file \"%s\")", ShownInMessage(name).c_str()));
    Load(buffer.data(), size_t(size), type, name);
}

void MemoryTexture::Load(const uint8_t* bytes, size_t size, ImageType type, const std::string& name)
{
    // An unknown extension also ends here, as TryLoad answers ImageUnknown with an error text. The
    // name serves only the message.
    const std::string error = TryLoad(bytes, size, type);
    if (!error.empty())
        QEL_PANIC(name.empty() ? error : error + " (file \"" + ShownInMessage(name) + "\")");
}

std::string MemoryTexture::TryLoad(const uint8_t* bytes, size_t size, ImageType type)
{
    switch (type) {
    case ImagePNG: return LoadPNG(bytes, size);
    case ImageDDS: return LoadDDS(bytes, size);
    case ImagePVR: return LoadPVR(bytes, size);
    default: return "Invalid image type";
    }
}

Host::Gpu::Texture* MemoryTexture::GetDeviceTexture()
{
    QEL_PANIC("Memory texture doesn't have a system handle");
}

Color MemoryTexture::ReadPixel(int f, const uint8_t* data, size_t size, int columns, int rows, int x, int y)
{
    // Yields -1 when the two bytes do not both lie in the data; no 16-bit value is negative, so
    // callers can tell the cases apart.
    const auto word16 = [&](size_t at) -> int {
        return at + 2 <= size ? Host::Os::LoadLE16(data + at) : -1;
    };
    const size_t pitch = size_t(GetBitsPerPixel(f)) * size_t(columns) / 8;
    switch (f) {
    case FormatRGBA8: {
        const size_t at = size_t(y) * pitch + size_t(x) * 4;
        if (at + 4 > size)
            return Color(0u);
        return Color(Host::Os::LoadLE32(data + at));
    }
    case FormatRGBA4: {
        const int v = word16(size_t(y) * pitch + size_t(x) * 2);
        return v < 0 ? Color(0u) : Color::FromARGB4444(uint16_t(v));
    }
    case FormatRGB8: {
        // Stored blue, green, red: the byte order the device reads.
        const size_t at = size_t(y) * pitch + size_t(x) * 3;
        if (at + 3 > size)
            return Color(0u);
        return Color(0xFF, data[at + 2], data[at + 1], data[at]);
    }
    case FormatR5G6B5: {
        const int v = word16(size_t(y) * pitch + size_t(x) * 2);
        return v < 0 ? Color(0u) : Color::FromRGB565(uint16_t(v));
    }
    case FormatRGB5A3: {
        // 4 x 4 tiles of 32 bytes; a strip of tiles spans four rows.
        const size_t at = size_t(y / 4) * 4 * pitch + size_t((x / 4) * 16 + (y % 4) * 4 + x % 4) * 2;
        const int v = word16(at);
        return v < 0 ? Color(0u) : Color::FromPacked16(uint16_t(v));
    }
    case FormatDXT1:
    case FormatDXT3:
    case FormatDXT5: {
        // The DXT helper is not given the size, so the whole level must be present before it is
        // called.
        if (size < size_t(LevelSize(f, columns, rows, 0)))
            return Color(0u);
        if (f == FormatDXT1)
            return GetPixelFromDXTImageHelper<FormatDXT1>(x, y, data, columns, rows);
        if (f == FormatDXT3)
            return GetPixelFromDXTImageHelper<FormatDXT3>(x, y, data, columns, rows);
        return GetPixelFromDXTImageHelper<FormatDXT5>(x, y, data, columns, rows);
    }
    case FormatPVRTC2:
    case FormatPVRTC2A:
    case FormatPVRTC4:
    case FormatPVRTC4A: {
        const int bpp = GetBitsPerPixel(f);
        // The PVRTC lookup takes no size either and may read neighbouring blocks, so the complete
        // image is required, at least 2 x 2 blocks or 32 bytes.
        if (size < size_t(GetPVRTCDataSize(columns, rows, bpp)))
            return Color(0u);
        return GetPixelFromPVRTCImage(x, y, data, columns, rows, bpp);
    }
    default: QEL_PANIC("Unsupported texture pixel format");
    }
}

Color MemoryTexture::GetPixel(int x, int y) const
{
    // Tests the visible size, not the allocated one: a 5 x 5 DXT image stores 8 x 8 pixels, yet x
    // = 6 gives 0.
    if (x < 0 || y < 0 || x >= width || y >= height)
        return Color(0u);
    int columns = allocatedWidth, rows = allocatedHeight;
    // PVRTC sizes go on unpadded, because its decoder clamps coordinates to them and applies the
    // two-block minimum itself.
    if (IsDXTFormat(format))
        LevelExtent(format, allocatedWidth, allocatedHeight, 0, columns, rows);
    return ReadPixel(format, m_levels[0].data(), m_levels[0].size(), columns, rows, x, y);
}

} // namespace Qel
