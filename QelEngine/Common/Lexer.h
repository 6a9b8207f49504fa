#pragma once
// Tokenizer of the text-archive syntax over any seekable stream.
//
// The lexer reads the stream ahead in chunks into a window of its own (a stream that keeps its
// bytes in memory is read in place) and works on that window alone: the stream is not called per
// token. While the lexer holds the stream, the stream's own position runs ahead of the lexer's;
// ReleaseStream (and the destructor) hands it back, positioned where the lexer stands. A caller
// that reads, moves or writes the stream between tokens releases it first; the next lexer
// operation then starts from wherever the stream stands.
// Every syntax error is fatal (a panic naming the line; thrown instead inside a
// RecoverableArchiveErrors scope); there is no partial result.

#include "QelEngine/Common/SameBytes.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace Qel {

class Stream;

class Lexer {
public:
    // sourceName, when given, is named in syntax errors (usually the file name). The stream is
    // not touched before the first operation.
    explicit Lexer(Stream& stream, std::string sourceName = {});
    Lexer(const Lexer&) = delete;
    Lexer& operator=(const Lexer&) = delete;
    // Hands the stream back when it still holds it.
    ~Lexer();

    // Positions the stream where the lexer stands and lets go of it.
    void ReleaseStream();

    bool IsEof();
    // Skips white space (tab, LF, CR, space) and '#' comments up to the end of their line.
    void SkipWhitespace();
    // The next non-blank character (0xFF at the end); the position stays where it was.
    char PeekChar();
    // A run of ASCII letters, digits and '.'; may be empty.
    std::string ReadIdentifier();
    std::string PeekIdentifier();
    // False when the next non-blank byte is close, which stays to be read; else ReadIdentifier
    // into out, which holds until the next operation (in place when the name lies in one window).
    // A guess (ASCII letters, digits and '.' only) that the name turns out to be is compared in
    // place, without a scan of the name; out is then guess itself.
    bool ReadIdentifierUnless(char close, std::string_view& out, std::string_view guess = {});
    // Whether every byte of name may stand in a name: what a guess must be.
    static bool IsIdentifier(std::string_view name);
    // A string between double quotes or apostrophes, with backslash escapes.
    std::string ReadString();
    // The same into out, whose storage is reused.
    void ReadString(std::string& out);
    std::string PeekString();
    // Whether the next token is text between double quotes or apostrophes, compared in place
    // without a scan; text must hold no quote of either kind, backslash or LF (false otherwise,
    // and false when the token does not lie in the lexer's window: a caller then reads it in
    // full). PeekQuoted leaves the position where it was; ReadQuoted moves past a match.
    bool PeekQuoted(std::string_view text);
    bool ReadQuoted(std::string_view text);
    // Consumes one character, which must be the expected one.
    void Expect(char expected);
    float ReadFloat();
    int32_t ReadInt();
    uint32_t ReadUnsigned();
    uint32_t ReadHex();
    bool ReadBool();

    // 1-based line of the current position; -1 at the end of the stream.
    int GetLineNumber();
    // "Syntax error on line %d.\n Error: %s\n Line was: %s", and the source's name when known.
    std::string FormatSyntaxError(const std::string& message);
    [[noreturn]] void SyntaxError(const std::string& message);

    const std::string& GetSourceName() const { return m_sourceName; }

private:
    static constexpr int EndOfInput = -1;

    // Every public operation starts here: takes the stream at its position when not held.
    void Hold()
    {
        if (!m_holding)
            Acquire();
    }
    void Acquire();

    // The next byte, or EndOfInput.
    int Peek()
    {
        if (m_cursor < m_end)
            return static_cast<unsigned char>(*m_cursor);
        return Refill() ? static_cast<unsigned char>(*m_cursor) : EndOfInput;
    }
    // Moves past the byte Peek has just returned.
    void Advance() { ++m_cursor; }

    int64_t Position() const { return m_windowStart + (m_cursor - m_base); }
    void SetPosition(int64_t position);
    // Loads the window at the current position; false at the end of the stream.
    bool Refill();

    static bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
    using Bytes = char __attribute__((vector_size(16)));
    // From p on, sixteen bytes at a time while the window has them, the first byte that keep (a
    // test of sixteen bytes at once) rejects; where the window has fewer left, the caller goes
    // on byte by byte. Runs end without a branch per byte to mispredict.
    template <class Keep>
    static const char* SkipSixteens(const char* p, const char* end, Keep keep)
    {
        if constexpr (std::endian::native == std::endian::little) {
            while (end - p >= 16) {
                Bytes v;
                std::memcpy(&v, p, sizeof v);
                const auto kept = keep(v);
                uint64_t half[2];
                std::memcpy(half, &kept, sizeof half);
                if (~half[0])
                    return p + (std::countr_zero(~half[0]) >> 3);
                if (~half[1])
                    return p + 8 + (std::countr_zero(~half[1]) >> 3);
                p += 16;
            }
        }
        return p;
    }
    static const char* SkipBlankRun(const char* p, const char* end)
    {
        p = SkipSixteens(p, end, [](Bytes v) { return (v == ' ') | (v == '\t') | (v == '\n') | (v == '\r'); });
        while (p < end && IsBlank(*p))
            ++p;
        return p;
    }
    // Skips blanks and comments. Peeks stop in front of blanks, so the operation after a peek
    // jumps over the run the peek scanned instead of scanning it again.
    [[gnu::always_inline]] void SkipBlanks()
    {
        if (m_cursor == m_blankFrom) {
            m_cursor = m_blankTo;
            return;
        }
        // One space between two tokens on a line is the run met most.
        if (m_end - m_cursor >= 2 && m_cursor[0] == ' ' && !IsBlank(m_cursor[1]) && m_cursor[1] != '#') {
            ++m_cursor;
            return;
        }
        const char* const p = SkipBlankRun(m_cursor, m_end);
        m_cursor = p;
        if (p == m_end || *p == '#')
            ScanBlanks(); // comments, and blanks that run on into the next window
    }
    void ScanBlanks();
    // SkipBlanks for a peek, which remembers the run it skipped.
    void SkipBlanksBeforePeek();
    // The window changes: pointers into it are void.
    void NewWindow(int64_t start, const char* base, const char* end)
    {
        m_windowStart = start;
        m_base = m_cursor = base;
        m_end = end;
        m_blankFrom = m_blankTo = nullptr;
        ++m_windowNumber;
    }
    // The length of the quoted text at the cursor when it is text, else 0.
    size_t MatchQuoted(std::string_view text) const
    {
        const char* const p = m_cursor;
        const size_t n = text.size();
        if (static_cast<size_t>(m_end - p) < n + 2 || (p[0] != '"' && p[0] != '\'') || p[n + 1] != p[0] ||
            !SameBytes(p + 1, text.data(), n))
            return 0;
        return n + 2;
    }
    void ScanIdentifier(std::string& out);
    void ScanString(std::string& out);
    // A token that a Peek operation has scanned, handed to the Read operation that follows at
    // the same position instead of scanning it again.
    enum class Peeked { Nothing, Identifier, String };
    bool TakePeeked(Peeked kind, std::string& out);
    // The error paths, kept out of the token readers.
    [[noreturn, gnu::cold, gnu::noinline]] void ExpectFailed(char expected);
    [[noreturn, gnu::cold, gnu::noinline]] void Fail(const char* message);
    // A number ends where a letter, digit or point cannot continue it: "1e5", "1.5.2" and an int
    // read from "2.5" are refused rather than split into two tokens.
    void EndOfNumber();
    [[noreturn, gnu::cold, gnu::noinline]] void InvalidNumber();
    float ReadFloatSlowly();
    uint32_t ReadHexSlowly();

    Stream& m_stream;
    std::string m_sourceName;
    // The window: the stream's own bytes when it keeps them in memory, else a copy in m_buffer.
    const char* m_base = nullptr;
    const char* m_cursor = nullptr;
    const char* m_end = nullptr;
    int64_t m_windowStart = 0;
    uint32_t m_windowNumber = 0;
    std::unique_ptr<char[]> m_buffer;
    int32_t m_bufferSize = 0;
    // Where the stream itself stands while the lexer holds it (past the window, usually).
    int64_t m_streamPosition = 0;
    bool m_holding = false;

    // The last run of blanks scanned, in the window.
    const char* m_blankFrom = nullptr;
    const char* m_blankTo = nullptr;

    Peeked m_peeked = Peeked::Nothing;
    int64_t m_peekStart = -1;
    int64_t m_peekEnd = -1;
    std::string m_peekedText;

    std::string m_scratch;
};

namespace Detail {
// Tests and fuzzers shrink the lexer's window (0 restores the default) so that every token meets
// a window boundary somewhere.
void SetLexerWindowSize(int32_t bytes);
} // namespace Detail

} // namespace Qel
