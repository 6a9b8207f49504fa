#include "QelEngine/Common/StringUtils.h"

#include "QelEngine/Common/Log.h"

#include <cstdio>

namespace Qel {

int Vsnprintf(size_t size, char* buffer, const char* format, va_list args)
{
    QEL_ASSERT(format != nullptr);
    if (!buffer || size == 0)
        return -1;
    int n = std::vsnprintf(buffer, size, format, args);
    // The C library reports the length it needed; a text that did not fit counts as cut.
    if (n < 0 || static_cast<size_t>(n) >= size)
        return -1;
    return n;
}

int Snprintf(size_t size, char* buffer, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int n = Vsnprintf(size, buffer, format, args);
    va_end(args);
    return n;
}

std::string Vsprintf(const char* format, va_list args)
{
    QEL_ASSERT(format != nullptr);
    char small[1024];
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (n < 0)
        return {};
    if (static_cast<size_t>(n) < sizeof small)
        return std::string(small, static_cast<size_t>(n));
    std::string result(static_cast<size_t>(n), '\0');
    std::vsnprintf(result.data(), result.size() + 1, format, args);
    return result;
}

std::string Sprintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string s = Vsprintf(format, args);
    va_end(args);
    return s;
}

} // namespace Qel
