/*
 * Frames a profile payload with a checksum and length in EncodeHeader, and has Decode accept only
 * bytes that agree with both.
 */
#include "QelEngine/Common/ProfileContainer.h"

#include "QelEngine/Common/Crc32.h"

#include "Host/Os/Bytes.h"

namespace Qel {

namespace {

using Host::Os::LoadLE32;
using Host::Os::StoreLE32;

} // namespace

void ProfileContainer::EncodeHeader(const void* payload, uint32_t length, uint8_t out[HeaderSize])
{
    StoreLE32(out, Crc32(0, payload, length));
    StoreLE32(out + 4, length);
}

std::optional<std::string_view> ProfileContainer::Decode(const void* bytes, size_t size)
{
    // A header with no payload is refused too, hence <= rather than <.
    if (size <= HeaderSize)
        return std::nullopt;
    const auto* p = static_cast<const uint8_t*>(bytes);
    const uint64_t length = LoadLE32(p + 4);
    if (length != uint64_t{size} - HeaderSize)
        return std::nullopt;
    if (Crc32(0, p + HeaderSize, static_cast<size_t>(length)) != LoadLE32(p))
        return std::nullopt;
    // The view points into the caller's bytes and must not outlive them.
    return std::string_view(reinterpret_cast<const char*>(p + HeaderSize), static_cast<size_t>(length));
}

} // namespace Qel
