/*
 * Checks and reads a mask stored as alternating run lengths per row. Validate is meant to run on
 * raw bytes before they are handed to the constructor, which checks nothing itself; GetPixel then
 * walks one row's runs for each query.
 */
#include "QelEngine/PyraSources/Common/HitMaskTexture.h"

#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/StringUtils.h"

#include "Host/Os/Bytes.h"

namespace Qel {
namespace {

int32_t RowOffset(const uint8_t* data, int row)
{
    return int32_t(Host::Os::LoadLE32(data + size_t(row) * 4));
}

} // namespace

HitMaskTexture::HitMaskTexture(std::vector<uint8_t> data, int w, int h) : m_data(std::move(data))
{
    width = allocatedWidth = w;
    height = allocatedHeight = h;
    format = FormatRGBA8;
}

std::string HitMaskTexture::Validate(const uint8_t* data, size_t size, int w, int h)
{
    if (size < size_t(h) * 4)
        return Sprintf("hit mask of %zu bytes is too short for %d row offsets", size, h);
    for (int row = 0; row < h; ++row) {
        const int32_t offset = RowOffset(data, row);
        // The offset must lie past the table of row offsets: with 2 rows, the smallest valid one
        // is 8. Testing this first also rejects negative offsets before the cast to size_t.
        if (offset < h * 4 || size_t(offset) >= size)
            return Sprintf("hit mask row %d has the offset %d outside its run lists", row, offset);
        int covered = 0;
        size_t at = size_t(offset);
        while (covered < w && at < size)
            covered += data[at++];
        if (covered < w)
            return Sprintf("hit mask row %d ends before the row's width", row);
    }
    return {};
}

Host::Gpu::Texture* HitMaskTexture::GetDeviceTexture()
{
    QEL_PANIC("Hit Mask texture doesn't have a system handle");
}

Color HitMaskTexture::GetPixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width || y >= height || m_data.size() < size_t(height) * 4)
        return Color(0u);
    const int32_t offset = RowOffset(m_data.data(), y);
    if (offset < 0)
        return Color(0u);
    bool inside = false;
    for (size_t at = size_t(offset); at < m_data.size(); ++at) {
        // With runs 3, 4, 3 and x = 5, the first run leaves x = 2, which falls in the second, an
        // inside run, so the pixel is white. A zero length only flips the side, so 255, 0, 45
        // makes one run of 300.
        if (x < m_data[at])
            return Color(inside ? 0xFFFFFFFFu : 0u);
        x -= m_data[at];
        inside = !inside;
    }
    return Color(0u);
}

} // namespace Qel
