#pragma once
// A read-only memory stream over a text, for the readers' tests.

#include "QelEngine/Common/MemoryStream.h"

#include <cstdint>
#include <string>

namespace QelTest {

inline Qel::MemoryStream StreamOf(const std::string& text)
{
    return Qel::MemoryStream(text.data(), static_cast<int32_t>(text.size()), 0);
}

} // namespace QelTest
