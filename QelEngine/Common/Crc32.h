#pragma once
// The standard reflected CRC-32 (polynomial 0xEDB88320), as zlib and PNG compute it. Chainable:
// pass the result of one call as the initial value of the next.

#include <cstddef>
#include <cstdint>

namespace Qel {

uint32_t Crc32(uint32_t initial, const void* bytes, size_t length);

} // namespace Qel
