#pragma once
// Byte-string helpers: formatting, numbers as text, ASCII case, slicing, trimming, splitting,
// replacing, and the conversions between the engine's UTF-8 strings and UTF-16 strings.
//
// Numbers are written and read with the "C" conventions whatever the process locale is. Every
// function is reentrant: results are returned by value, nothing is staged in shared buffers.

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Qel {

// UTF-16 code units (the wide strings of the measuring and drawing interfaces).
using WideString = std::u16string;

// printf formatting into a new string of at most 16383 characters; a longer result panics
// with "Qel::Sprintf(): resulting string is too long". A message that quotes text from a file
// quotes it through ShownInMessage, so that no file can make its own error report fatal.
std::string Sprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Vsprintf(const char* format, va_list args);

// Formats into at most size - 1 characters and always terminates the buffer. A null format is
// an assertion failure; a null buffer or size 0 returns -1 without writing; a cut text returns
// -1; otherwise the length written.
int Snprintf(size_t size, char* buffer, const char* format, ...) __attribute__((format(printf, 3, 4)));
int Vsnprintf(size_t size, char* buffer, const char* format, va_list args);

// "%i", "%u" and "%0.5f" (the latter as FormatFloat writes it).
std::string ToString(int value);
std::string ToString(unsigned value);
std::string ToString(float value);

// Room for any text of FormatFloat: sign, 39 digits, point, five decimals.
constexpr size_t FloatTextCapacity = 48;
// "%0.5f" of the value into buffer, without a terminator; returns the length. NaN gives "0";
// an infinity gives the largest finite float of its sign, since "inf" is no number any of our
// readers accepts.
size_t FormatFloat(float value, char (&buffer)[FloatTextCapacity]);
// Room for any text of FormatFloatReadingBack: the shortest digits of the smallest floats come
// after forty-odd zeros.
constexpr size_t ExactFloatTextCapacity = 64;
// FormatFloat's text when the text readers read it back as the very same float; otherwise the
// shortest text in fixed notation that they do. NaN and the infinities as FormatFloat has them.
size_t FormatFloatReadingBack(float value, char (&buffer)[ExactFloatTextCapacity]);
// The value itself, or the largest finite float of its sign for an infinity.
float ClampInfinity(float value);

// Drops spaces and tabs anywhere, then reads an optional sign and the leading digits (0 when
// there are none), saturating at the int range. A second '-' gives false and leaves out alone.
bool ParseInt(std::string_view text, int& out);

// ASCII case; other bytes pass unchanged.
constexpr char ToUpper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
constexpr char ToLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
std::string ToUpper(std::string_view text);
std::string ToLower(std::string_view text);

// Byte equality up to the first NUL of either; a null C string equals nothing.
bool StringEquals(const std::string& a, const char* b);
bool StringEquals(const std::string& a, const std::string& b);

// Position of the first byte that is one of the characters; -1 for null characters or none.
int Find(const std::string& text, const char* characters);
// Position of the last byte at or before position that is one of the characters and not below
// the lower bound; -1 otherwise.
int FindLastBetween(const std::string& text, const char* characters, int position, int lowerBound);

// Up to count bytes from pos (a negative count takes the rest); empty for a null text, count 0
// or pos outside the text.
std::string Substring(const char* text, int pos, int count);
std::string Substring(const std::string& text, int pos, int count = -1);
// The last n bytes (the whole string when n is at least its length).
std::string Right(const std::string& text, int n);
// The last component of a path: what follows the last backslash, slash or colon, trailing
// separators ignored.
std::string GetFileName(const std::string& path);

// Without leading and trailing spaces (not tabs).
std::string Trim(const std::string& text);

// A name, token or path from a file as a message shows it: one longer than 64 characters is cut
// to its first 64 and "...".
std::string ShownInMessage(std::string_view text);
// Without the leading / trailing bytes that are among the characters; null characters keep the
// whole string.
std::string TrimLeft(const std::string& text, const char* characters);
std::string TrimRight(const std::string& text, const char* characters);
// The same on a C string: empty for a null text, unchanged for null or empty characters.
std::string TrimRight(const char* text, const char* characters);

// Replaces every occurrence of what, scanning on after each inserted replacement. A null or
// empty what does nothing; a null with removes the occurrences.
void ReplaceAll(std::string& text, const char* what, const char* with);
void ReplaceAll(std::string& text, const char* what, const std::string& with);

// The runs between separators. Empty pieces between separators and before a leading one stay;
// a trailing separator adds no empty piece; an empty string gives none.
std::vector<std::string> Split(const std::string& text, char separator);
std::vector<std::string> Split(const std::string& text, const char* separators);

// UTF-8 and UTF-16. Decoding never reads past the end: a sequence cut off by the end of the
// text, an unpaired surrogate or a code point above U+10FFFF becomes U+FFFD.
inline constexpr char32_t ReplacementCharacter = 0xFFFD;

// 1 for 0x00-0x7F, 2, 3 or 4 for the lead bytes of longer sequences, 0 for anything else.
int Utf8SequenceLength(unsigned char lead);
// Decodes one sequence at it (which must be before end) and advances past it. A stray byte
// that leads no sequence decodes to itself (U+0080 to U+00FF).
char32_t Utf8Next(const char*& it, const char* end);
char32_t Utf8Next(std::string::const_iterator& it, std::string::const_iterator end);
// Appends the code point's UTF-8 bytes.
void Utf8Append(char32_t codePoint, std::string& out);

WideString Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);
WideString Utf8ToWide(const std::string& text);
std::string WideToUtf8(const WideString& text);
// Byte by byte; bytes 0x80 and above become '?'.
WideString ToWideString(const std::string& text);

} // namespace Qel
