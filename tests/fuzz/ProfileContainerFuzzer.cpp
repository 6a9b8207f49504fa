// Feeds arbitrary file bytes to the profile container reader. An accepted file must be exactly its
// header and payload, and writing the payload again must give the same bytes.

#include "QelEngine/Common/ProfileContainer.h"

#include <cstdlib>
#include <cstring>

using namespace Qel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto payload = ProfileContainer::Decode(data, size);
    if (!payload)
        return 0;
    if (payload->size() + ProfileContainer::HeaderSize != size ||
        payload->data() != reinterpret_cast<const char*>(data) + ProfileContainer::HeaderSize)
        std::abort();
    uint8_t header[ProfileContainer::HeaderSize];
    ProfileContainer::EncodeHeader(payload->data(), static_cast<uint32_t>(payload->size()), header);
    if (std::memcmp(header, data, sizeof(header)) != 0)
        std::abort();
    return 0;
}
