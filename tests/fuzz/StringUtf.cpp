// Feeds arbitrary bytes to the UTF-8 and UTF-16 decoders: nothing may be read past the end, and
// text that went through one conversion must survive a round trip unchanged.

#include "QelEngine/Common/StringUtils.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Exact-size copies, so the sanitizer sees any read past the end.
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const Qel::WideString wide = Qel::Utf8ToWide(bytes);

    Qel::WideString units(size / 2, u'\0');
    std::memcpy(units.data(), data, units.size() * 2);
    const std::string utf8 = Qel::WideToUtf8(units);
    if (Qel::WideToUtf8(Qel::Utf8ToWide(utf8)) != utf8)
        std::abort();
    const std::string again = Qel::WideToUtf8(wide);
    if (Qel::WideToUtf8(Qel::Utf8ToWide(again)) != again)
        std::abort();
    return 0;
}
