#pragma once
// Tokenizer of the text-archive syntax over any seekable stream.
//
// The lexer reads the stream in chunks into a window of its own and seeks the stream back to
// the end of the last token before each operation returns, so the stream's position is always
// where the lexer stands: callers may mix direct stream reads with lexer operations.
// Every syntax error is fatal (a panic naming the line; thrown instead inside a
// RecoverableArchiveErrors scope); there is no partial result.

#include <cstdint>
#include <memory>
#include <string>

namespace Qel {

class Stream;

class Lexer {
public:
    // sourceName, when given, is named in syntax errors (usually the file name).
    explicit Lexer(Stream& stream, std::string sourceName = {});
    Lexer(const Lexer&) = delete;
    Lexer& operator=(const Lexer&) = delete;
    ~Lexer();

    bool IsEof();
    // Skips white space (tab, LF, CR, space) and '#' comments up to the end of their line.
    void SkipWhitespace();
    // The next non-blank character (0xFF at the end); the position stays where it was.
    char PeekChar();
    // A run of ASCII letters, digits and '.'; may be empty.
    std::string ReadIdentifier();
    std::string PeekIdentifier();
    // A string between double quotes or apostrophes, with backslash escapes.
    std::string ReadString();
    std::string PeekString();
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
    class Operation;

    static constexpr int EndOfInput = -1;

    // The next byte, or EndOfInput.
    int Peek()
    {
        if (m_cursor < m_end)
            return static_cast<unsigned char>(*m_cursor);
        return Refill() ? static_cast<unsigned char>(*m_cursor) : EndOfInput;
    }
    // Moves past the byte Peek has just returned.
    void Advance() { ++m_cursor; }

    int64_t Position() const { return m_windowStart + (m_cursor - m_window.get()); }
    void SetPosition(int64_t position);
    // Sets up the window at the stream's position (on the first operation).
    void Start();
    // Loads the window at the current position; false at the end of the stream.
    bool Refill();
    // Re-reads the stream position when someone else has moved it.
    void Resync();
    // Leaves the stream positioned where the lexer stands.
    void Publish();

    void SkipBlanks();
    void ScanIdentifier(std::string& out);
    void ScanString(std::string& out);

    Stream& m_stream;
    std::string m_sourceName;
    std::unique_ptr<char[]> m_window;
    int32_t m_windowSize = 0;
    int64_t m_windowStart = 0;
    // Where the stream itself stands (the lexer moves it only when it must).
    int64_t m_streamPosition = 0;
    const char* m_cursor = nullptr;
    const char* m_end = nullptr;
    std::string m_scratch;
};

namespace Detail {
// Tests and fuzzers shrink the lexer's window (0 restores the default) so that every token meets
// a window boundary somewhere.
void SetLexerWindowSize(int32_t bytes);
} // namespace Detail

} // namespace Qel
