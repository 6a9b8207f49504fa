#include "QelEngine/Common/Lexer.h"

#include "QelEngine/Common/ArchiveError.h"
#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/Stream.h"
#include "QelEngine/Common/StringUtils.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>

namespace Qel {

namespace {

constexpr int32_t WindowSize = 65536;
// The empty window before the first read: a real address, so that no cursor is ever null (null
// marks the blank run as unknown).
const char NoBytes[1] = {};
int32_t g_windowSizeOverride = 0;
// At most this many bytes of the offending line are quoted in a syntax error.
constexpr size_t MaxQuotedLine = 160;

// Character classes, one table lookup per byte.
enum : uint8_t { Blank = 1, IdentifierChar = 2, HexRunChar = 4 };

constexpr auto CharClasses = [] {
    std::array<uint8_t, 256> table{};
    for (int c : {' ', '\t', '\n', '\r'})
        table[c] |= Blank;
    for (int c = 0; c < 256; ++c) {
        const bool digit = c >= '0' && c <= '9';
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (digit || letter || c == '.')
            table[c] |= IdentifierChar;
        if (digit || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == 'x' || c == 'X')
            table[c] |= HexRunChar;
    }
    return table;
}();

// c is a byte or EndOfInput (-1), which belongs to no class.
bool Is(int c, uint8_t charClass)
{
    return c >= 0 && (CharClasses[static_cast<size_t>(c)] & charClass) != 0;
}

bool Is(char c, uint8_t charClass)
{
    return (CharClasses[static_cast<unsigned char>(c)] & charClass) != 0;
}

bool IsDigit(int c)
{
    return c >= '0' && c <= '9';
}

// The value of a hex digit, NotHex for any other byte: a lookup instead of a branch per digit,
// which random colour values would mispredict half the time.
constexpr uint8_t NotHex = 0xFF;
constexpr auto HexValues = [] {
    std::array<uint8_t, 256> table{};
    for (int c = 0; c < 256; ++c)
        table[c] = NotHex;
    for (int c = 0; c < 10; ++c)
        table['0' + c] = static_cast<uint8_t>(c);
    for (int c = 0; c < 6; ++c)
        table['a' + c] = table['A' + c] = static_cast<uint8_t>(10 + c);
    return table;
}();

uint32_t HexDigitValue(char c)
{
    return HexValues[static_cast<unsigned char>(c)];
}

} // namespace

Lexer::Lexer(Stream& stream, std::string sourceName) : m_stream(stream), m_sourceName(std::move(sourceName))
{
    // The stream is not touched here: an owner may construct the lexer before the stream.
}

Lexer::~Lexer()
{
    ReleaseStream();
}

void Lexer::Acquire()
{
    // Whatever was read before may have changed meanwhile.
    const int32_t position = m_stream.GetPosition();
    m_streamPosition = position;
    NewWindow(position, NoBytes, NoBytes);
    m_peeked = Peeked::Nothing;
    m_holding = true;
}

void Lexer::ReleaseStream()
{
    if (!m_holding)
        return;
    const int64_t position = Position();
    if (m_streamPosition != position)
        m_stream.Seek(static_cast<int32_t>(position), Stream::FromStart);
    m_holding = false;
}

void Lexer::SetPosition(int64_t position)
{
    if (position >= m_windowStart && position <= m_windowStart + (m_end - m_base)) {
        m_cursor = m_base + (position - m_windowStart);
        return;
    }
    NewWindow(position, NoBytes, NoBytes);
}

bool Lexer::Refill()
{
    const int64_t position = Position();
    // A stream in memory is read in place, a tiny test window aside.
    int32_t available = 0;
    if (const uint8_t* bytes = m_stream.GetBytesAt(static_cast<int32_t>(position), available)) {
        if (g_windowSizeOverride > 0)
            available = std::min(available, g_windowSizeOverride);
        const char* base = reinterpret_cast<const char*>(bytes);
        NewWindow(position, base, base + available);
        return available > 0;
    }
    if (!m_buffer) {
        // A small stream gets a buffer of its own size, so short texts cost no large block.
        m_bufferSize = static_cast<int32_t>(std::clamp<int64_t>(m_stream.GetSize() - position, 256, WindowSize));
        if (g_windowSizeOverride > 0)
            m_bufferSize = g_windowSizeOverride;
        m_buffer.reset(new char[static_cast<size_t>(m_bufferSize)]);
    }
    if (m_streamPosition != position)
        m_streamPosition = m_stream.Seek(static_cast<int32_t>(position), Stream::FromStart);
    NewWindow(position, m_buffer.get(), m_buffer.get());
    if (m_streamPosition != position)
        return false; // the stream is shorter than where we stand
    // Reading moves the stream along, so the next window follows without a seek.
    const int32_t n = m_stream.Read(m_buffer.get(), m_bufferSize, true);
    if (n <= 0)
        return false;
    m_streamPosition += n;
    m_end = m_buffer.get() + n;
    return true;
}

bool Lexer::IsEof()
{
    Hold();
    return Peek() == EndOfInput;
}

void Lexer::ScanBlanks()
{
    for (;;) {
        m_cursor = SkipBlankRun(m_cursor, m_end);
        const int c = Peek();
        if (Is(c, Blank)) {
            Advance();
            continue;
        }
        if (c != '#')
            return;
        Advance();
        // A comment runs up to and including the next LF.
        int d;
        do {
            d = Peek();
            if (d != EndOfInput)
                Advance();
        } while (d != EndOfInput && d != '\n');
        if (d == EndOfInput)
            return;
    }
}

void Lexer::SkipBlanksBeforePeek()
{
    const char* const from = m_cursor;
    const uint32_t window = m_windowNumber;
    SkipBlanks();
    if (m_windowNumber == window) {
        m_blankFrom = from;
        m_blankTo = m_cursor;
    }
}

void Lexer::SkipWhitespace()
{
    Hold();
    SkipBlanks();
}

char Lexer::PeekChar()
{
    Hold();
    const int64_t start = Position();
    SkipBlanksBeforePeek();
    const int c = Peek();
    if (m_cursor == m_blankTo && m_blankTo) // still the window the blanks were skipped in
        m_cursor = m_blankFrom;
    else
        SetPosition(start);
    return c == EndOfInput ? static_cast<char>(0xFF) : static_cast<char>(c);
}

bool Lexer::TakePeeked(Peeked kind, std::string& out)
{
    if (m_peeked != kind || Position() != m_peekStart)
        return false;
    out = m_peekedText;
    SetPosition(m_peekEnd);
    return true;
}

void Lexer::ScanIdentifier(std::string& out)
{
    out.clear();
    SkipBlanks();
    for (;;) {
        const char* p = m_cursor;
        while (p < m_end && Is(*p, IdentifierChar))
            ++p;
        out.append(m_cursor, static_cast<size_t>(p - m_cursor));
        m_cursor = p;
        if (p < m_end || !Is(Peek(), IdentifierChar))
            return;
    }
}

std::string Lexer::ReadIdentifier()
{
    Hold();
    if (m_peeked == Peeked::Identifier) {
        std::string result;
        if (TakePeeked(Peeked::Identifier, result))
            return result;
    }
    SkipBlanks();
    const char* const start = m_cursor;
    const char* p = SkipSixteens(start, m_end, [](Bytes v) {
        const Bytes lower = v | 0x20;
        return ((lower >= 'a') & (lower <= 'z')) | ((v >= '0') & (v <= '9')) | (v == '.');
    });
    while (p < m_end && Is(*p, IdentifierChar))
        ++p;
    if (p < m_end) { // the whole name in the window
        m_cursor = p;
        return std::string(start, static_cast<size_t>(p - start));
    }
    std::string result;
    ScanIdentifier(result);
    return result;
}

std::string Lexer::PeekIdentifier()
{
    Hold();
    const int64_t start = Position();
    std::string result;
    if (TakePeeked(Peeked::Identifier, result)) {
        SetPosition(start);
        return result;
    }
    SkipBlanksBeforePeek();
    ScanIdentifier(result);
    m_peeked = Peeked::Identifier;
    m_peekStart = start;
    m_peekEnd = Position();
    m_peekedText = result;
    SetPosition(start);
    return result;
}

bool Lexer::IsIdentifier(std::string_view name)
{
    return std::all_of(name.begin(), name.end(), [](char c) { return Is(c, IdentifierChar); });
}

bool Lexer::ReadIdentifierUnless(char close, std::string_view& out, std::string_view guess)
{
    Hold();
    // A name that PeekIdentifier has scanned (an empty one may stand in front of close).
    if (m_peeked == Peeked::Identifier && !m_peekedText.empty() && TakePeeked(Peeked::Identifier, m_scratch)) {
        out = m_scratch;
        return true;
    }
    SkipBlanks();
    const char* const start = m_cursor;
    // The guess, followed by a byte that cannot continue a name, is the name.
    const size_t n = guess.size();
    if (n != 0 && static_cast<size_t>(m_end - start) > n && SameBytes(start, guess.data(), n) &&
        !Is(start[n], IdentifierChar)) {
        m_cursor = start + n;
        out = guess;
        return true;
    }
    const int c = Peek();
    if (c == static_cast<unsigned char>(close))
        return false;
    const char* p = SkipSixteens(start, m_end, [](Bytes v) {
        const Bytes lower = v | 0x20;
        return ((lower >= 'a') & (lower <= 'z')) | ((v >= '0') & (v <= '9')) | (v == '.');
    });
    while (p < m_end && Is(*p, IdentifierChar))
        ++p;
    if (p < m_end) { // the whole name in the window
        m_cursor = p;
        out = std::string_view(start, static_cast<size_t>(p - start));
        return true;
    }
    ScanIdentifier(m_scratch);
    out = m_scratch;
    return true;
}

void Lexer::ScanString(std::string& out)
{
    out.clear();
    SkipBlanks();
    const int quote = Peek();
    if (quote != '"' && quote != '\'')
        Fail("Illegal symbol found near quoted string");
    Advance();
    for (;;) {
        // Plain bytes up to the next quote, backslash or LF in one go.
        const char q = static_cast<char>(quote);
        const char* p = SkipSixteens(m_cursor, m_end, [q](Bytes v) { return (v != q) & (v != '\\') & (v != '\n'); });
        while (p < m_end && *p != quote && *p != '\\' && *p != '\n')
            ++p;
        out.append(m_cursor, static_cast<size_t>(p - m_cursor));
        m_cursor = p;

        const int c = Peek();
        if (c == EndOfInput)
            Fail("Unterminated string");
        Advance();
        if (c == quote)
            return;
        if (c == '\n') {
            --m_cursor; // the error names the line that holds the string
            Fail("Illegal EOL found inside quoted string");
        }
        if (c != '\\') {
            out.push_back(static_cast<char>(c)); // the first byte of a new window
        } else {
            const int e = Peek();
            char translated;
            switch (e) {
            case '"': translated = '"'; break;
            case '\'': translated = '\''; break;
            case '\\': translated = '\\'; break;
            case 'n': translated = '\n'; break;
            case 'r': translated = '\r'; break;
            case 't': translated = '\t'; break;
            default: Fail("Invalid escape sequence");
            }
            Advance();
            out.push_back(translated);
        }
    }
}

std::string Lexer::ReadString()
{
    std::string result;
    ReadString(result);
    return result;
}

void Lexer::ReadString(std::string& out)
{
    Hold();
    if (!TakePeeked(Peeked::String, out))
        ScanString(out);
}

std::string Lexer::PeekString()
{
    Hold();
    const int64_t start = Position();
    if (m_peeked == Peeked::String && start == m_peekStart)
        return m_peekedText;
    m_peeked = Peeked::Nothing; // until the scan has succeeded
    SkipBlanksBeforePeek();
    ScanString(m_peekedText);
    m_peeked = Peeked::String;
    m_peekStart = start;
    m_peekEnd = Position();
    SetPosition(start);
    return m_peekedText;
}

bool Lexer::PeekQuoted(std::string_view text)
{
    Hold();
    const int64_t start = Position();
    SkipBlanksBeforePeek();
    const bool found = MatchQuoted(text) != 0;
    if (m_cursor == m_blankTo && m_blankTo) // still the window the blanks were skipped in
        m_cursor = m_blankFrom;
    else
        SetPosition(start);
    return found;
}

bool Lexer::ReadQuoted(std::string_view text)
{
    Hold();
    SkipBlanks();
    const size_t length = MatchQuoted(text);
    m_cursor += length;
    return length != 0;
}

void Lexer::Expect(char expected)
{
    Hold();
    SkipBlanks();
    if (m_cursor < m_end && *m_cursor == expected) {
        ++m_cursor;
        return;
    }
    const int c = Peek();
    if (c != EndOfInput)
        Advance();
    if (c != static_cast<unsigned char>(expected))
        ExpectFailed(expected);
}

void Lexer::ExpectFailed(char expected)
{
    SyntaxError(Sprintf("Couldn't get expected '%c'", expected));
}

namespace {

// Decimal numbers of up to 15 digits, eight digits at a time without a branch per digit: the
// lengths of numbers vary at random, and every loop over their digits would mispredict its end.
// Little-endian only; the bytes read lie within the window.
class Digits {
public:
    static constexpr bool Available = std::endian::native == std::endian::little;

    static uint64_t Load(const char* p)
    {
        uint64_t x;
        std::memcpy(&x, p, sizeof x);
        return x;
    }

    // How many of the eight bytes at p are digits before the first other byte (8: all of them).
    static int Run(uint64_t x)
    {
        // A byte is a digit when its high nibble is 3 and adding 6 keeps it so. Carries out of
        // the bytes after the first non-digit do not matter.
        const uint64_t odd = ((x & 0xF0F0F0F0F0F0F0F0ull) ^ 0x3030303030303030ull) |
                             (((x + 0x0606060606060606ull) & 0xF0F0F0F0F0F0F0F0ull) ^ 0x3030303030303030ull);
        const uint64_t flags = (((odd & 0x7F7F7F7F7F7F7F7Full) + 0x7F7F7F7F7F7F7F7Full) | odd) & 0x8080808080808080ull;
        return flags ? std::countr_zero(flags) >> 3 : 8;
    }

    // The value of the first n (0..8) digits of x.
    static uint64_t Value(uint64_t x, int n)
    {
        // The digits' values, the n first moved to the top (the bytes after them, which a
        // subtraction may have upset, fall out), then combined pairwise.
        x -= 0x3030303030303030ull;
        const int shift = (8 - n) * 4; // in two steps: n = 0 shifts by all 64 bits
        x = (x << shift) << shift;
        x = (x * 10) + (x >> 8);
        return (((x & 0x000000FF000000FFull) * 0x000F424000000064ull) +
                (((x >> 16) & 0x000000FF000000FFull) * 0x0000271000000001ull)) >> 32;
    }
};

constexpr uint64_t IntegerPowersOfTen[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

} // namespace

float Lexer::ReadFloat()
{
    Hold();
    SkipBlanks();
    // The common case straight from the window: the token ends inside it, and it has at most 15
    // digits, so that the value is a mantissa below 2^53 over an exact power of ten.
    const char* p = m_cursor;
    const char* const end = m_end;
    uint64_t mantissa = 0;
    ptrdiff_t digits = 0;
    ptrdiff_t fractionDigits = 0;
    bool negative = false;
    bool done = false;
    if (Digits::Available && end - p >= 20) {
        // A sign, at most 8 digits, a point, at most 8 digits, and the byte after them.
        negative = *p == '-';
        p += *p == '-' || *p == '+';
        const uint64_t integerBytes = Digits::Load(p);
        const int integer = Digits::Run(integerBytes);
        if (integer < 8) {
            mantissa = Digits::Value(integerBytes, integer);
            p += integer;
            if (*p == '.') {
                const uint64_t fractionBytes = Digits::Load(++p);
                fractionDigits = Digits::Run(fractionBytes);
                mantissa = mantissa * IntegerPowersOfTen[fractionDigits] + Digits::Value(fractionBytes, static_cast<int>(fractionDigits));
                p += fractionDigits;
            }
            digits = integer + fractionDigits;
            done = fractionDigits < 8;
        }
        if (!done) {
            // Longer runs of digits: over again, one digit at a time.
            p = m_cursor;
            mantissa = 0;
            fractionDigits = 0;
        }
    }
    if (!done) {
        negative = false;
        if (p < end && (*p == '-' || *p == '+'))
            negative = *p++ == '-';
        // Digits beyond 19 wrap the mantissa; such tokens take the slow way anyway.
        const char* const integer = p;
        for (; p < end && IsDigit(*p); ++p)
            mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
        digits = p - integer;
        if (p < end && *p == '.') {
            const char* const fraction = ++p;
            for (; p < end && IsDigit(*p); ++p)
                mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
            fractionDigits = p - fraction;
            digits += fractionDigits;
        }
    }
    if (p < end && digits > 0 && digits <= 15) {
        m_cursor = p;
        if (Is(*p, IdentifierChar))
            InvalidNumber();
        // The quotient of two exact values is correctly rounded: the very double the full
        // conversion gives. A product with the reciprocal is within two units of its last place,
        // and narrows to the same float unless it lies next to a halfway point between floats.
        static constexpr double PowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
        static constexpr double Reciprocals[] = {1e0,  1e-1,  1e-2,  1e-3,  1e-4,  1e-5,  1e-6,  1e-7,
                                                 1e-8, 1e-9, 1e-10, 1e-11, 1e-12, 1e-13, 1e-14, 1e-15};
        double value = static_cast<double>(mantissa) * Reciprocals[fractionDigits];
        const uint64_t below = std::bit_cast<uint64_t>(value) & 0x1FFFFFFF; // the bits a float drops
        if (below - (0x10000000 - 8) <= 16)
            value = static_cast<double>(mantissa) / PowersOfTen[fractionDigits];
        return static_cast<float>(negative ? -value : value);
    }
    return ReadFloatSlowly();
}

// Any float token, byte by byte across windows, through the full conversion.
float Lexer::ReadFloatSlowly()
{
    std::string& text = m_scratch;
    text.clear();
    int c = Peek();
    if (c == '-' || c == '+') {
        if (c == '-')
            text.push_back('-');
        Advance();
        c = Peek();
    }
    bool anyDigit = false;
    while (IsDigit(c)) {
        text.push_back(static_cast<char>(c));
        anyDigit = true;
        Advance();
        c = Peek();
    }
    if (c == '.') {
        Advance();
        c = Peek();
        if (IsDigit(c)) {
            text.push_back('.');
            while (IsDigit(c)) {
                text.push_back(static_cast<char>(c));
                anyDigit = true;
                Advance();
                c = Peek();
            }
        }
    }
    if (!anyDigit)
        Fail("Couldn't find expected floating-point expression");
    EndOfNumber();
    const bool negative = text[0] == '-';
    if (text[negative] == '.')
        text.insert(text.begin() + negative, '0');

    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    (void)end;
    if (error == std::errc::result_out_of_range) {
        // Without an exponent a double overflows only with hundreds of digits before the point,
        // and underflows only with hundreds of zeros after it; the latter is a zero.
        const size_t point = std::min(text.find('.'), text.size());
        if (text.find_first_not_of('0', negative) < point)
            Fail("Number out of range");
        value = negative ? -0.0 : 0.0;
    }
    // A value beyond the float range has no float to stand for it (narrowing it is undefined).
    if (std::fabs(value) > FLT_MAX)
        Fail("Number out of range");
    return static_cast<float>(value);
}

int32_t Lexer::ReadInt()
{
    Hold();
    SkipBlanks();
    bool negative = false;
    int c = Peek();
    if (c == '-' || c == '+') {
        negative = c == '-';
        Advance();
        c = Peek();
    }
    if (!IsDigit(c))
        Fail("Couldn't find expected integer expression");
    // Saturates at the 32-bit limits like the C library's conversion to a 32-bit long.
    int64_t magnitude = 0;
    while (IsDigit(c)) {
        magnitude = std::min<int64_t>(magnitude * 10 + (c - '0'), int64_t{1} << 32);
        Advance();
        c = Peek();
    }
    EndOfNumber();
    const int64_t value = negative ? -magnitude : magnitude;
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

uint32_t Lexer::ReadUnsigned()
{
    Hold();
    SkipBlanks();
    int c = Peek();
    if (!IsDigit(c))
        Fail("Couldn't find expected integer expression");
    // A 64-bit signed conversion (saturating) truncated to 32 bits.
    int64_t value = 0;
    while (IsDigit(c)) {
        const int digit = c - '0';
        value = value > (INT64_MAX - digit) / 10 ? INT64_MAX : value * 10 + digit;
        Advance();
        c = Peek();
    }
    EndOfNumber();
    return static_cast<uint32_t>(static_cast<uint64_t>(value));
}

namespace {

// Judges a run of hex digits and X fed one character at a time: "0X" first, no other X, leading
// zeros free, at most eight significant digits.
class HexRun {
public:
    void Feed(char c)
    {
        const bool isX = c == 'x' || c == 'X';
        if (m_length == 0)
            m_valid = m_valid && c == '0';
        else if (m_length == 1)
            m_valid = m_valid && isX;
        else if (isX)
            m_valid = false;
        else if (m_significant || c != '0') {
            m_significant = true;
            if (++m_digits <= 8)
                m_value = (m_value << 4) | HexDigitValue(c);
        }
        ++m_length;
    }
    bool IsValid() const { return m_valid && m_length >= 3 && m_digits <= 8; }
    uint32_t Value() const { return m_value; }

private:
    size_t m_length = 0;
    bool m_valid = true;
    bool m_significant = false;
    int m_digits = 0;
    uint32_t m_value = 0;
};

} // namespace

uint32_t Lexer::ReadHex()
{
    Hold();
    SkipBlanks();
    const char* const c = m_cursor;
    // What the writer writes, 0x and eight digits, read without a look at each byte's class.
    if (m_end - c > 10 && c[0] == '0' && (c[1] | 0x20) == 'x' && !Is(c[10], IdentifierChar)) {
        uint32_t value = 0;
        uint32_t any = 0;
        for (int i = 2; i < 10; ++i) {
            const uint32_t digit = HexDigitValue(c[i]);
            any |= digit;
            value = (value << 4) | (digit & 0xF);
        }
        if ((any & 0xF0) == 0) { // eight digits, no X among them
            m_cursor = c + 10;
            return value;
        }
    }
    // Otherwise the whole run is consumed, then judged; in one go when it ends inside the window.
    const char* p = c;
    while (p < m_end && Is(*p, HexRunChar))
        ++p;
    if (p == m_end)
        return ReadHexSlowly();
    HexRun run;
    for (const char* d = c; d < p; ++d)
        run.Feed(*d);
    m_cursor = p;
    if (!run.IsValid())
        Fail("Invalid number");
    EndOfNumber();
    return run.Value();
}

uint32_t Lexer::ReadHexSlowly()
{
    HexRun run;
    for (int c = Peek(); Is(c, HexRunChar); c = Peek()) {
        Advance();
        run.Feed(static_cast<char>(c));
    }
    if (!run.IsValid())
        Fail("Invalid number");
    EndOfNumber();
    return run.Value();
}

bool Lexer::ReadBool()
{
    Hold();
    if (!TakePeeked(Peeked::Identifier, m_scratch))
        ScanIdentifier(m_scratch);
    if (m_scratch == "true" || m_scratch == "1")
        return true;
    if (m_scratch == "false" || m_scratch == "0")
        return false;
    Fail("Couldn't find expected boolean expression");
}

int Lexer::GetLineNumber()
{
    Hold();
    if (Peek() == EndOfInput)
        return -1;
    const int64_t position = Position();
    int line = 1;
    char chunk[4096];
    m_streamPosition = m_stream.Seek(0, Stream::FromStart);
    for (int64_t done = 0; done < position;) {
        const int32_t want = static_cast<int32_t>(std::min<int64_t>(sizeof chunk, position - done));
        const int32_t n = m_stream.Read(chunk, want, true);
        if (n <= 0)
            break;
        line += static_cast<int>(std::count(chunk, chunk + n, '\n'));
        done += n;
        m_streamPosition += n;
    }
    return line;
}

std::string Lexer::FormatSyntaxError(const std::string& message)
{
    const int line = GetLineNumber();
    if (line < 0) {
        // Past the last character there is no line to show.
        std::string text = Sprintf("Syntax error at the end of the file.\n Error: %s", message.c_str());
        if (!m_sourceName.empty())
            text += "\n File: " + m_sourceName;
        return text;
    }
    // The text of that line, without its LF.
    std::string lineText;
    m_streamPosition = m_stream.Seek(0, Stream::FromStart);
    int current = 1;
    char c = 0;
    uint8_t byte = 0;
    while (current < line && m_stream.ReadByte(byte))
        current += byte == '\n';
    while (m_stream.ReadByte(byte) && (c = static_cast<char>(byte)) != '\n') {
        if (lineText.size() == MaxQuotedLine) {
            lineText += "...";
            break;
        }
        lineText.push_back(c);
    }
    m_streamPosition = m_stream.GetPosition();
    std::string text = Sprintf("Syntax error on line %d.\n Error: %s\n Line was: %s", line, message.c_str(),
                               lineText.c_str());
    if (!m_sourceName.empty())
        text += "\n File: " + m_sourceName;
    return text;
}

namespace Detail {
void SetLexerWindowSize(int32_t bytes)
{
    g_windowSizeOverride = bytes;
}
} // namespace Detail

void Lexer::SyntaxError(const std::string& message)
{
    QEL_FAIL_ARCHIVE_READ(FormatSyntaxError(message));
}

void Lexer::Fail(const char* message)
{
    SyntaxError(message);
}

void Lexer::EndOfNumber()
{
    if (Is(Peek(), IdentifierChar))
        InvalidNumber();
}

void Lexer::InvalidNumber()
{
    Fail("Invalid number");
}

} // namespace Qel
