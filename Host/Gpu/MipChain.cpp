#include "Host/Gpu/MipChain.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace Host::Gpu {

namespace {

// The rounded average of two texels, each of their four byte channels on its own: the even
// channels and the odd ones are summed in 16-bit lanes, where two bytes and the rounding fit.
uint32_t Average(uint32_t a, uint32_t b)
{
    constexpr uint32_t Lanes = 0x00FF00FFu, Half = 0x00010001u;
    const uint32_t even = ((a & Lanes) + (b & Lanes) + Half) >> 1 & Lanes;
    const uint32_t odd = (((a >> 8) & Lanes) + ((b >> 8) & Lanes) + Half) >> 1 & Lanes;
    return even | odd << 8;
}

} // namespace

MipChain::MipChain(const uint32_t* texels, int width, int height, int pitch)
    : m_width(std::max(1, width)), m_height(std::max(1, height))
{
    m_level.resize(size_t(m_width) * size_t(m_height));
    for (int y = 0; y < m_height; ++y)
        std::copy_n(texels + size_t(y) * size_t(pitch), m_width, m_level.begin() + ptrdiff_t(y) * m_width);
}

MipChain::MipChain(std::vector<uint32_t> texels, int width, int height)
    : m_level(std::move(texels)), m_width(std::max(1, width)), m_height(std::max(1, height))
{
    m_level.resize(size_t(m_width) * size_t(m_height));
}

bool MipChain::Next()
{
    if (m_width == 1 && m_height == 1)
        return false;
    const int width = std::max(1, m_width / 2), height = std::max(1, m_height / 2);
    // Across a side of one, the same texel is taken twice.
    const size_t dx = m_width > 1 ? 1 : 0, dy = m_height > 1 ? size_t(m_width) : 0;
    const int sx = m_width > 1 ? 2 : 1, sy = m_height > 1 ? 2 : 1;
    m_next.resize(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y) {
        const uint32_t* row = m_level.data() + size_t(y * sy) * size_t(m_width);
        uint32_t* to = m_next.data() + size_t(y) * size_t(width);
        for (int x = 0; x < width; ++x) {
            const uint32_t* p = row + size_t(x * sx);
            // Each row's pair first, then the two: the device's filter rounds in that order.
            to[x] = Average(Average(p[0], p[dx]), Average(p[dy], p[dy + dx]));
        }
    }
    m_level.swap(m_next);
    m_width = width;
    m_height = height;
    return true;
}

} // namespace Host::Gpu
