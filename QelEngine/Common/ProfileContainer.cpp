#include "QelEngine/Common/ProfileContainer.h"

#include "QelEngine/Common/Crc32.h"

namespace Qel {

namespace {

uint32_t Get32(const uint8_t* p)
{
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

void Put32(uint8_t* p, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(value >> (8 * i));
}

} // namespace

void ProfileContainer::EncodeHeader(const void* payload, uint32_t length, uint8_t out[HeaderSize])
{
    Put32(out, Crc32(0, payload, length));
    Put32(out + 4, length);
}

std::optional<std::string_view> ProfileContainer::Decode(const void* bytes, size_t size)
{
    if (size <= HeaderSize)
        return std::nullopt;
    const auto* p = static_cast<const uint8_t*>(bytes);
    const uint64_t length = Get32(p + 4);
    if (length != uint64_t{size} - HeaderSize)
        return std::nullopt;
    if (Crc32(0, p + HeaderSize, static_cast<size_t>(length)) != Get32(p))
        return std::nullopt;
    return std::string_view(reinterpret_cast<const char*>(p + HeaderSize), static_cast<size_t>(length));
}

} // namespace Qel
