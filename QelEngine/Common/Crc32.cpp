/*
 * Computes the checksum one byte at a time, with a 256-entry table standing in for eight
 * single-bit steps.
 */
#include "QelEngine/Common/Crc32.h"

#include <array>

namespace Qel {

namespace {

std::array<uint32_t, 256> MakeTable()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}

} // namespace

uint32_t Crc32(uint32_t initial, const void* bytes, size_t length)
{
    static const std::array<uint32_t, 256> table = MakeTable(); // built on first use
    const auto* p = static_cast<const uint8_t*>(bytes);
    // Inverted here and again on return; the two inversions cancel between chained calls, and an
    // empty input returns the initial value.
    uint32_t crc = ~initial;
    for (size_t i = 0; i < length; ++i)
        crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

} // namespace Qel
