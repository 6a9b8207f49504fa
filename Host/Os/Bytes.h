#pragma once
// Little-endian numbers in byte buffers: the byte order of every binary file the program reads or
// writes (images, hit masks, sounds, packed bundles, profiles), whatever the machine's own. The
// caller checks that the bytes are there.

#include <bit>
#include <cstdint>

namespace Host::Os {

constexpr uint16_t LoadLE16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

constexpr uint32_t LoadLE24(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
}

constexpr uint32_t LoadLE32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

constexpr float LoadLEFloat(const uint8_t* p)
{
    return std::bit_cast<float>(LoadLE32(p));
}

constexpr void StoreLE32(uint8_t* p, uint32_t value)
{
    p[0] = uint8_t(value);
    p[1] = uint8_t(value >> 8);
    p[2] = uint8_t(value >> 16);
    p[3] = uint8_t(value >> 24);
}

} // namespace Host::Os
