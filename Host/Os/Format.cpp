#include "Host/Os/Format.h"

#include <clocale>
#include <cstdio>
#include <locale.h>

namespace Host::Os {

namespace {

locale_t ClassicLocale()
{
    static const locale_t classic = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return classic;
}

} // namespace

int FormatClassic(char* buffer, size_t size, const char* format, va_list args)
{
    const locale_t classic = ClassicLocale();
    if (classic == static_cast<locale_t>(0))
        return std::vsnprintf(buffer, size, format, args);
    // uselocale changes the calling thread only, so other threads keep their own settings.
    const locale_t previous = uselocale(classic);
    const int n = std::vsnprintf(buffer, size, format, args);
    uselocale(previous);
    return n;
}

} // namespace Host::Os
