#pragma once
// Text formatting and string helpers.

#include <cstdarg>
#include <cstddef>
#include <string>

namespace Qel {

// printf formatting into a new string.
std::string Sprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Vsprintf(const char* format, va_list args);

// Formats into at most size - 1 characters and always terminates the buffer. A null buffer or
// size 0 returns -1 without writing; a cut text returns -1; otherwise the length written.
int Snprintf(size_t size, char* buffer, const char* format, ...) __attribute__((format(printf, 3, 4)));
int Vsnprintf(size_t size, char* buffer, const char* format, va_list args);

} // namespace Qel
