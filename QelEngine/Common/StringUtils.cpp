/*
 * Formats, parses, searches, cuts and converts text, keeping no state between calls. Floats are
 * written by FormatFloat, in integer arithmetic where the value allows it and through the standard
 * library otherwise; FormatFloatReadingBack starts from that text and lengthens it only if the
 * value would be lost. Searching, trimming and splitting by a set of characters share IsAmong. The
 * UTF-8 and UTF-16 conversions work one code point at a time through Utf8Next and Utf8Append.
 */
#include "QelEngine/Common/StringUtils.h"

#include "QelEngine/Common/Log.h"

#include "Host/Os/Format.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>

namespace Qel {

namespace {

// Results up to this many characters are staged on the stack and need no heap block.
constexpr size_t StagingSize = 1024;
// The longest result of Vsprintf: 16383 characters pass and 16384 panic.
constexpr size_t MaxSprintfLength = 16383;

// Callers pass strlen as the count, so the terminator is not in the set and a NUL inside a text
// does not match.
bool IsAmong(char c, const char* characters, size_t count)
{
    return std::memchr(characters, static_cast<unsigned char>(c), count) != nullptr;
}

} // namespace

// The terminator needs a place too: a size of 8 holds 7 characters, and a text of 8 returns -1.
int Vsnprintf(size_t size, char* buffer, const char* format, va_list args)
{
    QEL_ASSERT(format != nullptr);
    if (!buffer || size == 0)
        return -1;
    const int n = Host::Os::FormatClassic(buffer, size, format, args);
    // The C library reports the length it needed; a text that did not fit counts as cut.
    if (n < 0 || static_cast<size_t>(n) >= size)
        return -1;
    return n;
}

int Snprintf(size_t size, char* buffer, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int n = Vsnprintf(size, buffer, format, args);
    va_end(args);
    return n;
}

std::string Vsprintf(const char* format, va_list args)
{
    QEL_ASSERT(format != nullptr);
    char staging[StagingSize];
    // A va_list can be walked only once. The first attempt uses this copy, so that args is still
    // fresh for the second.
    va_list copy;
    va_copy(copy, args);
    const int n = Host::Os::FormatClassic(staging, sizeof staging, format, copy);
    va_end(copy);
    if (n >= 0 && static_cast<size_t>(n) < sizeof staging)
        return std::string(staging, static_cast<size_t>(n));
    // A negative length means that formatting itself failed.
    if (n < 0 || static_cast<size_t>(n) > MaxSprintfLength)
        QEL_PANIC("Qel::Sprintf(): resulting string is too long");
    std::string result(static_cast<size_t>(n), '\0');
    // The extra byte is the string's own terminator, which the formatter overwrites with another
    // NUL.
    Host::Os::FormatClassic(result.data(), result.size() + 1, format, args);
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

std::string ToString(int value)
{
    // The longest value, -2147483648, takes 11 characters. to_chars adds no terminator, so the
    // length comes from the returned pointer.
    char buffer[16];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, r.ptr);
}

std::string ToString(unsigned value)
{
    char buffer[16];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, r.ptr);
}

std::string ToString(float value)
{
    char buffer[FloatTextCapacity];
    return std::string(buffer, FormatFloat(value, buffer));
}

// Infinity becomes the largest finite float of the same sign; NaN passes through unchanged.
float ClampInfinity(float value)
{
    if (std::isinf(value))
        return std::copysign(std::numeric_limits<float>::max(), value);
    return value;
}

namespace {

// "%0.5f" of a float below 2^31 in magnitude, in integers: the value is m * 2^e exactly, so
// value * 10^5 = m * 3125 * 2^(e + 5), rounded half to even like printf. False for larger values.
bool FormatFloatExactly(float value, char (&buffer)[FloatTextCapacity], size_t& length)
{
    const uint32_t bits = std::bit_cast<uint32_t>(value);
    const int biased = static_cast<int>((bits >> 23) & 0xFF);
    // Exponents from 2^31 up go to the caller's fallback, and so do infinity and NaN, whose
    // exponent field is 255.
    if (biased >= 127 + 31)
        return false;
    uint64_t mantissa = bits & 0x7FFFFF;
    int exponent = biased - 150; // of the mantissa's last bit
    if (biased == 0)
        exponent = -149; // denormal
    else
        mantissa |= 0x800000;
    // For 1.5 the mantissa is 12582912 and the exponent -23, so scaled is 39321600000 and the
    // shift is 18. That gives 150000 units, written as 1.50000.
    const uint64_t scaled = mantissa * 3125; // below 2^36
    const int shift = -(exponent + 5);
    uint64_t units; // the value in 10^-5, rounded
    if (shift <= 0) {
        // Values from 2^18 up come here. Their last bit is worth at least 1/32, which is 3125
        // whole units, so nothing needs rounding.
        units = scaled << -shift; // below 2^31 * 10^5 < 2^48
    } else if (shift >= 40) {
        // Scaled is below 2^36, so the quotient is under a sixteenth of a unit. This branch also
        // keeps the shifts below from reaching 64 bits.
        units = 0; // below half a unit
    } else {
        units = scaled >> shift;
        const uint64_t rest = scaled & ((uint64_t{1} << shift) - 1);
        const uint64_t half = uint64_t{1} << (shift - 1);
        // Rounds up above half, and at exactly half only when units is odd: 0.015625 is 1562.5
        // units and gives 0.01562, while 0.046875 is 4687.5 units and gives 0.04688.
        units += rest > half || (rest == half && (units & 1));
    }
    // Digits from the back: five decimals, the point, the integer part (at least one digit).
    char digits[24];
    char* end = digits + sizeof digits;
    char* p = end;
    for (int i = 0; i < 5; ++i, units /= 10)
        *--p = static_cast<char>('0' + units % 10);
    *--p = '.';
    // Runs at least once, so 0.5 gets its leading zero.
    do {
        *--p = static_cast<char>('0' + units % 10);
        units /= 10;
    } while (units);
    // The sign comes from the bit, not from the rounded value, so a tiny negative number is
    // written as -0.00000, as printf does.
    if (bits >> 31)
        *--p = '-';
    length = static_cast<size_t>(end - p);
    // No terminator is written; length marks the end.
    std::memcpy(buffer, p, length);
    return true;
}

} // namespace

size_t FormatFloat(float value, char (&buffer)[FloatTextCapacity])
{
    // NaN is written as a single 0, without decimals.
    if (std::isnan(value)) {
        buffer[0] = '0';
        return 1;
    }
    size_t length = 0;
    // What remains has a magnitude of 2^31 or more. Infinity is then written as the largest finite
    // float.
    if (FormatFloatExactly(value, buffer, length))
        return length;
    // Fixed notation rounds exactly like printf's "%0.5f", and ignores the locale.
    const auto r = std::to_chars(buffer, buffer + FloatTextCapacity, ClampInfinity(value), std::chars_format::fixed, 5);
    QEL_ASSERT(r.ec == std::errc());
    return static_cast<size_t>(r.ptr - buffer);
}

namespace {

// The float the text readers make of a number in fixed notation: the double nearest to it,
// narrowed (Lexer::ReadFloat).
float ReadBack(const char* text, size_t length)
{
    double value = 0.0;
    std::from_chars(text, text + length, value);
    return static_cast<float>(value);
}

} // namespace

size_t FormatFloatReadingBack(float value, char (&buffer)[ExactFloatTextCapacity])
{
    char fiveDecimals[FloatTextCapacity];
    size_t length = FormatFloat(value, fiveDecimals);
    // Five decimals are kept when they suffice: 0.1f stays 0.10000. For 0.000001f they read back
    // as 0, so the search below goes on. NaN and infinity could not read back as themselves and
    // keep FormatFloat's text.
    if (!std::isfinite(value) || ReadBack(fiveDecimals, length) == value) {
        std::copy(fiveDecimals, fiveDecimals + length, buffer);
        return length;
    }
    // Without a precision, to_chars gives the fewest digits that identify the float when read
    // directly as a float.
    const auto r = std::to_chars(buffer, buffer + ExactFloatTextCapacity, value, std::chars_format::fixed);
    QEL_ASSERT(r.ec == std::errc());
    length = static_cast<size_t>(r.ptr - buffer);
    // A text that narrows otherwise through the double (next to a tie between two floats) takes
    // one more decimal at a time until it reads back.
    const std::string_view shortest(buffer, length);
    // Counts the decimals already present, so that the first retry asks for one more.
    const size_t point = shortest.find('.');
    int decimals = point == std::string_view::npos ? 0 : int(length - point - 1);
    while (ReadBack(buffer, length) != value && decimals < 50) {
        // A separate buffer keeps the last complete text intact if the longer one does not fit.
        char longer[ExactFloatTextCapacity];
        const auto r2 = std::to_chars(longer, longer + sizeof longer, value, std::chars_format::fixed, ++decimals);
        if (r2.ec != std::errc())
            break;
        length = static_cast<size_t>(r2.ptr - longer);
        std::copy(longer, r2.ptr, buffer);
    }
    return length;
}

// Spaces and tabs are dropped wherever they stand, so "1 2" reads as 12 and "- 5" as -5. Scanning
// stops at the first character that is not a digit, and a text without a leading number gives 0
// and true.
bool ParseInt(std::string_view text, int& out)
{
    std::string collected;
    collected.reserve(text.size());
    int minusCount = 0;
    for (char c : text) {
        if (c == ' ' || c == '\t')
            continue;
        // A second minus sign anywhere in the text is the one cause of failure, and it leaves out
        // untouched.
        if (c == '-' && ++minusCount > 1)
            return false;
        collected.push_back(c);
    }

    // The C library's rules for a leading number: white space, an optional sign, digits.
    size_t i = 0;
    // Spaces and tabs are already gone, so only the other white space is left to skip.
    while (i < collected.size() && (collected[i] == '\n' || collected[i] == '\v' || collected[i] == '\f' ||
                                    collected[i] == '\r'))
        ++i;
    bool negative = false;
    if (i < collected.size() && (collected[i] == '+' || collected[i] == '-'))
        negative = collected[i++] == '-';
    long long value = 0;
    for (; i < collected.size() && collected[i] >= '0' && collected[i] <= '9'; ++i) {
        value = value * 10 + (collected[i] - '0');
        // The limit is one above INT_MAX so that -2147483648 survives the negation; the final
        // clamp brings the positive case down to INT_MAX.
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1; // saturate; keep scanning the digits
    }
    if (negative)
        value = -value;
    out = static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
    return true;
}

std::string ToUpper(std::string_view text)
{
    std::string s(text);
    for (char& c : s)
        c = ToUpper(c);
    return s;
}

std::string ToLower(std::string_view text)
{
    std::string s(text);
    for (char& c : s)
        c = ToLower(c);
    return s;
}

bool StringEquals(const std::string& a, const char* b)
{
    // Null equals nothing, not even an empty string.
    return b != nullptr && std::strcmp(a.c_str(), b) == 0;
}

bool StringEquals(const std::string& a, const std::string& b)
{
    // The comparison ends at the first NUL, unlike operator==, so texts that differ only after one
    // count as equal.
    return std::strcmp(a.c_str(), b.c_str()) == 0;
}

// Looks for whichever character of the set comes first, not for the set as a word: "/:" in "a:b/c"
// gives 1.
int Find(const std::string& text, const char* characters)
{
    if (!characters)
        return -1;
    const size_t count = std::strlen(characters);
    for (size_t i = 0; i < text.size(); ++i) {
        if (IsAmong(text[i], characters, count))
            return static_cast<int>(i);
    }
    return -1;
}

// Walks backwards, and both bounds are included. In "a.b.c" a search for "." from position 2 down
// to 0 gives 1; a position past the end starts at the last character.
int FindLastBetween(const std::string& text, const char* characters, int position, int lowerBound)
{
    if (!characters || position < lowerBound || text.empty())
        return -1;
    const size_t count = std::strlen(characters);
    const int last = static_cast<int>(text.size()) - 1;
    for (int i = std::min(position, last); i >= std::max(lowerBound, 0); --i) {
        if (IsAmong(text[static_cast<size_t>(i)], characters, count))
            return i;
    }
    return -1;
}

// A negative count means up to the end, and a count that is too large is cut: "abcdef" from 4 with
// count 10 gives "ef".
std::string Substring(const char* text, int pos, int count)
{
    if (!text || count == 0 || pos < 0)
        return {};
    const size_t length = std::strlen(text);
    if (static_cast<size_t>(pos) >= length)
        return {};
    const size_t available = length - static_cast<size_t>(pos);
    const size_t take = count < 0 ? available : std::min(available, static_cast<size_t>(count));
    return std::string(text + pos, take);
}

std::string Substring(const std::string& text, int pos, int count)
{
    // The position has to be checked first, because substr throws when it lies beyond the end.
    if (count == 0 || pos < 0 || static_cast<size_t>(pos) >= text.size())
        return {};
    return text.substr(static_cast<size_t>(pos), count < 0 ? std::string::npos : static_cast<size_t>(count));
}

// Right of "abcdef" with 2 is "ef"; an n beyond the length gives the whole text.
std::string Right(const std::string& text, int n)
{
    if (n <= 0)
        return {};
    if (static_cast<size_t>(n) >= text.size())
        return text;
    return text.substr(text.size() - static_cast<size_t>(n));
}

std::string GetFileName(const std::string& path)
{
    // Trailing separators are passed over first, so "a/b/" gives "b" and "C:\" gives "C". A path
    // of separators alone gives an empty name.
    size_t end = path.find_last_not_of("\\/:");
    if (end == std::string::npos)
        return {};
    ++end;
    const size_t mark = path.find_last_of("\\/:", end - 1);
    const size_t start = mark == std::string::npos ? 0 : mark + 1;
    return path.substr(start, end - start);
}

std::string ShownInMessage(std::string_view text)
{
    constexpr size_t Most = 64;
    // A text of 65 bytes or more becomes its first 64 followed by three dots.
    return text.size() <= Most ? std::string(text) : std::string(text.substr(0, Most)) + "...";
}

// Removes spaces only; tabs and line breaks stay.
std::string Trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    const size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

std::string TrimLeft(const std::string& text, const char* characters)
{
    // A null set removes nothing.
    if (!characters)
        return text;
    const size_t count = std::strlen(characters);
    size_t i = 0;
    while (i < text.size() && IsAmong(text[i], characters, count))
        ++i;
    return text.substr(i);
}

std::string TrimRight(const std::string& text, const char* characters)
{
    if (!characters)
        return text;
    const size_t count = std::strlen(characters);
    size_t end = text.size();
    while (end > 0 && IsAmong(text[end - 1], characters, count))
        --end;
    return text.substr(0, end);
}

std::string TrimRight(const char* text, const char* characters)
{
    if (!text)
        return {};
    return TrimRight(std::string(text), characters);
}

void ReplaceAll(std::string& text, const char* what, const char* with)
{
    // A null replacement deletes each occurrence.
    ReplaceAll(text, what, std::string(with ? with : ""));
}

void ReplaceAll(std::string& text, const char* what, const std::string& with)
{
    // An empty pattern would match at every position and the loop would not end.
    if (!what || *what == '\0')
        return;
    const size_t whatLength = std::strlen(what);
    size_t pos = 0;
    while ((pos = text.find(what, pos, whatLength)) != std::string::npos) {
        text.replace(pos, whatLength, with);
        // Continues behind the inserted text, so replacing "a" with "aa" does not find its own
        // output again.
        pos += with.size();
    }
}

namespace {

// Empty pieces between separators are kept, but nothing is added after a final one: "a,,b," gives
// "a", "" and "b", and an empty text gives no pieces.
template <class IsSeparator>
std::vector<std::string> SplitAt(const std::string& text, IsSeparator isSeparator)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (isSeparator(text[i])) {
            pieces.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    if (start < text.size())
        pieces.push_back(text.substr(start));
    return pieces;
}

} // namespace

std::vector<std::string> Split(const std::string& text, char separator)
{
    return SplitAt(text, [separator](char c) { return c == separator; });
}

std::vector<std::string> Split(const std::string& text, const char* separators)
{
    // A null or empty set separates nothing, so a text that is not empty comes back as one piece.
    const size_t count = separators ? std::strlen(separators) : 0;
    return SplitAt(text, [separators, count](char c) { return count > 0 && IsAmong(c, separators, count); });
}

int Utf8SequenceLength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if ((lead & 0xE0) == 0xC0)
        return 2;
    if ((lead & 0xF0) == 0xE0)
        return 3;
    if ((lead & 0xF8) == 0xF0)
        return 4;
    // Continuation bytes and leads from 0xF8 up cannot start a sequence.
    return 0;
}

// Needs it before end, since the first byte is read unchecked. Each call moves it forward by at
// least one byte, so loops over a text finish.
char32_t Utf8Next(const char*& it, const char* end)
{
    const auto byte = [&](int k) { return static_cast<char32_t>(static_cast<unsigned char>(it[k])); };
    const char32_t a = byte(0);
    const int length = Utf8SequenceLength(static_cast<unsigned char>(a));
    // A byte that cannot start a sequence is returned as its own value and skipped alone.
    if (length <= 1) {
        ++it;
        return a;
    }
    if (end - it < length) {
        it = end; // a sequence cut off by the end of the text
        return ReplacementCharacter;
    }
    char32_t cp = 0;
    switch (length) {
    case 2:
        // The masks cut off the marker bits of the lead. For C3 A9 the lead gives 0xC0 and the
        // second byte 0x29, together U+00E9.
        cp = ((a << 6) & 0x7FF) | (byte(1) & 0x3F);
        break;
    case 3:
        cp = ((a << 12) & 0xFFFF) | ((byte(1) << 6) & 0xFFF) | (byte(2) & 0x3F);
        break;
    default:
        cp = ((a << 18) & 0x1FFFFF) | ((byte(1) << 12) & 0x3FFFF) | ((byte(2) << 6) & 0xFFF) | (byte(3) & 0x3F);
        break;
    }
    it += length;
    // Four bytes can carry values up to 0x1FFFFF, beyond the last code point.
    return cp > 0x10FFFF ? ReplacementCharacter : cp;
}

char32_t Utf8Next(std::string::const_iterator& it, std::string::const_iterator end)
{
    // The iterator must not be at the end, because it is dereferenced here.
    const char* p = &*it;
    const char* const start = p;
    const char32_t cp = Utf8Next(p, p + (end - it));
    it += p - start;
    return cp;
}

// U+20AC takes three bytes: 0xE0 | 2, 0x80 | 2 and 0x80 | 0x2C, which is E2 82 AC.
void Utf8Append(char32_t cp, std::string& out)
{
    if (cp > 0x10FFFF)
        cp = ReplacementCharacter;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp <= 0xFFFF) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

WideString Utf8ToUtf16(std::string_view text)
{
    WideString out;
    // Enough for the whole result: up to three bytes give one unit, and four bytes give two.
    out.reserve(text.size());
    const char* it = text.data();
    const char* const end = it + text.size();
    while (it < end) {
        const char32_t cp = Utf8Next(it, end);
        if (cp < 0x10000) {
            out.push_back(static_cast<char16_t>(cp));
        } else {
            // 0xD7C0 is 0xD800 less 0x40, which takes the 0x10000 offset off before the split.
            // U+1F600 gives D83D and DE00.
            out.push_back(static_cast<char16_t>(0xD7C0 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 | (cp & 0x3FF)));
        }
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char32_t unit = text[i];
        char32_t cp = unit;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            // A high surrogate at the end of the text, or without a low one behind it, counts as
            // unpaired.
            const bool paired = i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
            // The constant removes both surrogate bases and adds 0x10000 back in one step, so D83D
            // DE00 gives U+1F600. The increment consumes the low half.
            cp = paired ? (unit << 10) + text[++i] - 0x35FDC00 : ReplacementCharacter;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            cp = ReplacementCharacter;
        }
        Utf8Append(cp, out);
    }
    return out;
}

WideString Utf8ToWide(const std::string& text)
{
    return Utf8ToUtf16(text);
}

std::string WideToUtf8(const WideString& text)
{
    return Utf16ToUtf8(text);
}

// Works by bytes without decoding, so a two-byte UTF-8 character becomes two question marks. Use
// Utf8ToUtf16 to keep such characters.
WideString ToWideString(const std::string& text)
{
    WideString out;
    out.reserve(text.size());
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        out.push_back(byte < 0x80 ? static_cast<char16_t>(byte) : u'?');
    }
    return out;
}

} // namespace Qel
