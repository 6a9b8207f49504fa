#include "QelEngine/Common/Lexer.h"

#include "QelEngine/Common/ArchiveError.h"
#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/Stream.h"
#include "QelEngine/Common/StringUtils.h"

#include <algorithm>
#include <charconv>
#include <cfloat>
#include <climits>
#include <cstring>
#include <limits>

namespace Qel {

namespace {

constexpr int32_t WindowSize = 32768;
int32_t g_windowSizeOverride = 0;
// At most this many bytes of the offending line are quoted in a syntax error.
constexpr size_t MaxQuotedLine = 160;

bool IsDigit(int c)
{
    return c >= '0' && c <= '9';
}

bool IsIdentifierChar(int c)
{
    return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.';
}

bool IsHexRunChar(int c)
{
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == 'x' || c == 'X';
}

int HexDigitValue(int c)
{
    if (IsDigit(c))
        return c - '0';
    return (c | 0x20) - 'a' + 10;
}

} // namespace

// Brackets every public operation: picks up a stream moved by someone else before, and leaves
// the stream where the lexer stands after (also when a fatal error unwinds through it).
class Lexer::Operation {
public:
    explicit Operation(Lexer& lexer) : m_lexer(lexer) { m_lexer.Resync(); }
    ~Operation() { m_lexer.Publish(); }
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;

private:
    Lexer& m_lexer;
};

Lexer::Lexer(Stream& stream, std::string sourceName) : m_stream(stream), m_sourceName(std::move(sourceName))
{
    // The stream is not touched here: an owner may construct the lexer before the stream.
}

void Lexer::Start()
{
    // A small stream gets a window of its own size, so short texts cost no large buffer.
    m_windowStart = m_stream.GetPosition();
    m_streamPosition = m_windowStart;
    m_windowSize = static_cast<int32_t>(std::clamp<int64_t>(m_stream.GetSize() - m_windowStart, 256, WindowSize));
    if (g_windowSizeOverride > 0)
        m_windowSize = g_windowSizeOverride;
    m_window.reset(new char[static_cast<size_t>(m_windowSize)]);
    m_cursor = m_end = m_window.get();
}

Lexer::~Lexer() = default;

void Lexer::SetPosition(int64_t position)
{
    if (position >= m_windowStart && position <= m_windowStart + (m_end - m_window.get())) {
        m_cursor = m_window.get() + (position - m_windowStart);
        return;
    }
    m_windowStart = position;
    m_cursor = m_end = m_window.get();
}

bool Lexer::Refill()
{
    const int64_t position = Position();
    if (m_streamPosition != position)
        m_streamPosition = m_stream.Seek(static_cast<int32_t>(position), Stream::FromStart);
    m_windowStart = position;
    m_cursor = m_end = m_window.get();
    if (m_streamPosition != position)
        return false; // the stream is shorter than where we stand
    const int32_t n = m_stream.Read(m_window.get(), m_windowSize, false);
    if (n <= 0)
        return false;
    m_end = m_window.get() + n;
    return true;
}

void Lexer::Resync()
{
    if (!m_window)
        Start();
    const int32_t actual = m_stream.GetPosition();
    if (actual != m_streamPosition) {
        m_streamPosition = actual;
        SetPosition(actual);
    }
}

void Lexer::Publish()
{
    const int64_t position = Position();
    if (m_streamPosition != position)
        m_streamPosition = m_stream.Seek(static_cast<int32_t>(position), Stream::FromStart);
}

bool Lexer::IsEof()
{
    Operation op(*this);
    return Peek() == EndOfInput;
}

void Lexer::SkipBlanks()
{
    for (;;) {
        // Fast path over the window without the end-of-input test per byte.
        const char* p = m_cursor;
        while (p < m_end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r'))
            ++p;
        m_cursor = p;
        const int c = Peek();
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            Advance();
            continue;
        }
        if (c != '#')
            return;
        Advance();
        // A comment runs up to and including the next LF.
        for (;;) {
            const int d = Peek();
            if (d == EndOfInput)
                return;
            Advance();
            if (d == '\n')
                break;
        }
    }
}

void Lexer::SkipWhitespace()
{
    Operation op(*this);
    SkipBlanks();
}

char Lexer::PeekChar()
{
    Operation op(*this);
    const int64_t start = Position();
    SkipBlanks();
    const int c = Peek();
    SetPosition(start);
    return c == EndOfInput ? static_cast<char>(0xFF) : static_cast<char>(c);
}

void Lexer::ScanIdentifier(std::string& out)
{
    out.clear();
    SkipBlanks();
    for (;;) {
        const char* p = m_cursor;
        while (p < m_end && IsIdentifierChar(static_cast<unsigned char>(*p)))
            ++p;
        out.append(m_cursor, p);
        m_cursor = p;
        if (p < m_end || !IsIdentifierChar(Peek()))
            return;
    }
}

std::string Lexer::ReadIdentifier()
{
    Operation op(*this);
    std::string result;
    ScanIdentifier(result);
    return result;
}

std::string Lexer::PeekIdentifier()
{
    Operation op(*this);
    const int64_t start = Position();
    std::string result;
    ScanIdentifier(result);
    SetPosition(start);
    return result;
}

void Lexer::ScanString(std::string& out)
{
    out.clear();
    SkipBlanks();
    const int quote = Peek();
    if (quote != '"' && quote != '\'')
        SyntaxError("Illegal symbol found near quoted string");
    Advance();
    for (;;) {
        // Plain bytes up to the next quote, backslash or LF in one go.
        const char* p = m_cursor;
        while (p < m_end && *p != quote && *p != '\\' && *p != '\n')
            ++p;
        out.append(m_cursor, p);
        m_cursor = p;

        const int c = Peek();
        if (c == EndOfInput)
            SyntaxError("Unterminated string");
        Advance();
        if (c == quote)
            return;
        if (c == '\n') {
            --m_cursor; // the error names the line that holds the string
            SyntaxError("Illegal EOL found inside quoted string");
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
            default: SyntaxError("Invalid escape sequence");
            }
            Advance();
            out.push_back(translated);
        }
    }
}

std::string Lexer::ReadString()
{
    Operation op(*this);
    std::string result;
    ScanString(result);
    return result;
}

std::string Lexer::PeekString()
{
    Operation op(*this);
    const int64_t start = Position();
    std::string result;
    ScanString(result);
    SetPosition(start);
    return result;
}

void Lexer::Expect(char expected)
{
    Operation op(*this);
    SkipBlanks();
    const int c = Peek();
    if (c != EndOfInput)
        Advance();
    if (c != static_cast<unsigned char>(expected))
        SyntaxError(Sprintf("Couldn't get expected '%c'", expected));
}

float Lexer::ReadFloat()
{
    Operation op(*this);
    SkipBlanks();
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
        SyntaxError("Couldn't find expected floating-point expression");
    if (text[text[0] == '-'] == '.')
        text.insert(text.begin() + (text[0] == '-'), '0');

    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc::result_out_of_range)
        value = text[0] == '-' ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    (void)end;
    // Narrowing a double beyond the float range is undefined; such texts read as infinity.
    if (value > FLT_MAX)
        return std::numeric_limits<float>::infinity();
    if (value < -FLT_MAX)
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

int32_t Lexer::ReadInt()
{
    Operation op(*this);
    SkipBlanks();
    bool negative = false;
    int c = Peek();
    if (c == '-' || c == '+') {
        negative = c == '-';
        Advance();
        c = Peek();
    }
    if (!IsDigit(c))
        SyntaxError("Couldn't find expected integer expression");
    // Saturates at the 32-bit limits like the C library's conversion to a 32-bit long.
    int64_t magnitude = 0;
    while (IsDigit(c)) {
        magnitude = std::min<int64_t>(magnitude * 10 + (c - '0'), int64_t{1} << 32);
        Advance();
        c = Peek();
    }
    const int64_t value = negative ? -magnitude : magnitude;
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

uint32_t Lexer::ReadUnsigned()
{
    Operation op(*this);
    SkipBlanks();
    int c = Peek();
    if (!IsDigit(c))
        SyntaxError("Couldn't find expected integer expression");
    // A 64-bit signed conversion (saturating) truncated to 32 bits.
    int64_t value = 0;
    while (IsDigit(c)) {
        const int digit = c - '0';
        value = value > (INT64_MAX - digit) / 10 ? INT64_MAX : value * 10 + digit;
        Advance();
        c = Peek();
    }
    return static_cast<uint32_t>(static_cast<uint64_t>(value));
}

uint32_t Lexer::ReadHex()
{
    Operation op(*this);
    SkipBlanks();
    // The whole run of hex digits and X is consumed, then judged: "0X" first, no other X,
    // leading zeros free, at most eight significant digits.
    size_t length = 0;
    bool valid = true;
    bool significant = false;
    int digits = 0;
    uint32_t value = 0;
    for (int c = Peek(); IsHexRunChar(c); c = Peek()) {
        Advance();
        const bool isX = c == 'x' || c == 'X';
        if (length == 0)
            valid = valid && c == '0';
        else if (length == 1)
            valid = valid && isX;
        else if (isX)
            valid = false;
        else if (significant || c != '0') {
            significant = true;
            if (++digits <= 8)
                value = (value << 4) | static_cast<uint32_t>(HexDigitValue(c));
        }
        ++length;
    }
    if (!valid || length < 3 || digits > 8)
        SyntaxError("Invalid number");
    return value;
}

bool Lexer::ReadBool()
{
    Operation op(*this);
    ScanIdentifier(m_scratch);
    if (m_scratch == "true" || m_scratch == "1")
        return true;
    if (m_scratch == "false" || m_scratch == "0")
        return false;
    SyntaxError("Couldn't find expected boolean expression");
}

int Lexer::GetLineNumber()
{
    Operation op(*this);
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
    // The text of that line (the first one for -1), without its LF.
    std::string lineText;
    {
        Operation op(*this);
        m_streamPosition = m_stream.Seek(0, Stream::FromStart);
        int current = 1;
        char c = 0;
        uint8_t byte = 0;
        const int wanted = line < 0 ? 1 : line;
        while (current < wanted && m_stream.ReadByte(byte))
            current += byte == '\n';
        while (m_stream.ReadByte(byte) && (c = static_cast<char>(byte)) != '\n') {
            if (lineText.size() == MaxQuotedLine) {
                lineText += "...";
                break;
            }
            lineText.push_back(c);
        }
        m_streamPosition = m_stream.GetPosition();
    }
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

} // namespace Qel
