#pragma once
// The smaller levels of a texture of 32-bit texels, made on the processor: each texel is the
// average, channel by channel, of the two by two texels under it in the level above (two by one,
// or one by two, once a side is down to one), rounded as the device's BuildMipChain rounds (each
// row's pair to the nearest, then the two rows'), so that from a level 0 whose sides are powers of
// two both make the same texels. Made here when a texture's texels are at hand,
// they spare the driver compiling a program of its own to make them, which costs far more than
// the averaging.

#include <cstdint>
#include <vector>

namespace Host::Gpu {

class MipChain {
public:
    // Level 0: width x height texels (at least 1 x 1), rows `pitch` texels apart.
    MipChain(const uint32_t* texels, int width, int height, int pitch);
    // Level 0 taken over: width x height texels (at least 1 x 1), rows width texels apart.
    MipChain(std::vector<uint32_t> texels, int width, int height);

    // Moves on to the next level; false, staying put, once the level is 1 x 1. A side that is
    // odd and above one loses its last column or row.
    bool Next();

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // The level's texels, rows Width() texels apart.
    const uint32_t* Texels() const { return m_level.data(); }

private:
    std::vector<uint32_t> m_level;
    std::vector<uint32_t> m_next; // reused
    int m_width;
    int m_height;
};

} // namespace Host::Gpu
