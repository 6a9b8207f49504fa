#pragma once
// The profile file: the CRC-32 of the payload, the payload's length, then the payload
// (little-endian). A file is sound only when its length field equals its size minus 8.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace Qel {

class ProfileContainer {
public:
    static constexpr size_t HeaderSize = 8;

    // The header for a payload.
    static void EncodeHeader(const void* payload, uint32_t length, uint8_t out[HeaderSize]);
    // The payload of a whole file's bytes, or nothing when the file is too short, its length
    // field disagrees with its size, or the checksum does not match.
    static std::optional<std::string_view> Decode(const void* bytes, size_t size);
};

} // namespace Qel
