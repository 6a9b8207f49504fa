#pragma once
// printf-style formatting that always uses the "C" conventions (a '.' decimal point), whatever
// locale the process or a library has selected.

#include <cstdarg>
#include <cstddef>

namespace Host::Os {

// vsnprintf under the "C" locale on the calling thread only; the result is vsnprintf's.
int FormatClassic(char* buffer, size_t size, const char* format, va_list args);

} // namespace Host::Os
