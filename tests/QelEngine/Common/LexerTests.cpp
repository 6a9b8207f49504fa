/*
 * Checks how the lexer turns a stream's bytes into strings, numbers, names and punctuation, and
 * what it reports when the text is malformed. Tests wrap a text in a memory stream, build a lexer
 * on it and read the tokens in order, so a read that takes too much or too little also upsets the
 * checks after it. The lexer reads through a window whose size is a global setting, and several
 * tests repeat their reads with tiny windows to cut tokens at different places. Others move the
 * stream between tokens, which needs ReleaseStream first. Errors end the process, so they are
 * checked as death tests.
 */
#include "QelEngine/Common/Lexer.h"
#include "QelEngine/Common/MemoryStream.h"

#include "Support/CommaLocale.h"

#include "tests/QelEngine/Common/MemoryStreamOf.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <random>
#include <vector>
#include <string>

namespace {

using QelTest::StreamOf;

// Restores the lexer's default window when a test ends.
struct SmallWindow {
    // The size is global to all lexers. Tests declare this object before the stream and the lexer,
    // so it outlives both and the size doesn't change under a live lexer.
    explicit SmallWindow(int32_t bytes) { Qel::Detail::SetLexerWindowSize(bytes); }
    // Zero selects the default size, not the size set before, so these objects must not be nested.
    ~SmallWindow() { Qel::Detail::SetLexerWindowSize(0); }
};

// Either quote mark may stand unescaped inside the other kind. A raw CR or tab and bytes beyond
// ASCII pass through unchanged, even 0xFF, which is also what PeekChar gives at the end of the
// data.
TEST(LexerTest, ReadsStringsWithBothQuotesAndEscapes)
{
    struct Case {
        std::string text;
        std::string value;
    } cases[] = {
        {"\"\"", ""},
        {"''", ""},
        {"'say \"hi\"'", "say \"hi\""},
        {"\"it's\"", "it's"},
        {"\"a\rb\"", "a\rb"},
        {"\"tab\there\"", "tab\there"},
        {R"("\"\'\\\n\r\t")", "\"'\\\n\r\t"},
        {"  # comment\n\t'x'", "x"},
        {"\"caf\xC3\xA9 \xFF\"", "caf\xC3\xA9 \xFF"},
    };
    for (const Case& c : cases) {
        auto stream = StreamOf(c.text);
        Qel::Lexer lexer(stream);
        EXPECT_EQ(lexer.ReadString(), c.value) << c.text;
        // The closing quote must be consumed too, with nothing left behind it.
        EXPECT_TRUE(lexer.IsEof()) << c.text;
    }
}

TEST(LexerTest, ReadsFloats)
{
    struct Case {
        std::string text;
        float value;
        // The identifier read after the number, which shows where the number stopped. For "3 4" it
        // is "4"; for "3]" it is empty, as a bracket can't start a name.
        std::string rest;
    } cases[] = {
        {".5", 0.5f, ""},   {"5.", 5.0f, ""},        {"-.25", -0.25f, ""}, {"+2.5", 2.5f, ""},
        {"3]", 3.0f, ""},    {"007.125", 7.125f, ""}, {"3 4", 3.0f, "4"},   {"-0", -0.0f, ""},
        // The largest float, as the writer writes it, and a fraction too small for any float.
        {"340282346638528859811704183484516925440.00000", std::numeric_limits<float>::max(), ""},
        {"-0." + std::string(400, '0') + "1 x", -0.0f, "x"},
    };
    for (const Case& c : cases) {
        // Zero is the default window, which holds a short text whole; one makes the lexer refill
        // for each byte.
        for (int32_t window : {0, 1}) {
            SmallWindow small(window);
            auto stream = StreamOf(c.text);
            Qel::Lexer lexer(stream);
            const float value = lexer.ReadFloat();
            EXPECT_EQ(value, c.value) << c.text;
            // -0.0f == 0.0f is true, so the comparison above can't see a lost sign. "-0" and the
            // tiny negative fraction need this check.
            EXPECT_EQ(std::signbit(value), std::signbit(c.value)) << c.text;
            EXPECT_EQ(lexer.ReadIdentifier(), c.rest) << c.text;
        }
    }
}

// The reader's fast ways to a float must give exactly what the full conversion of the text to a
// double, narrowed to float, gives: every length of integer and fraction part, with and without
// a sign, in a text long enough for the fast ways, and one byte at a time.
TEST(LexerTest, FloatsMatchTheFullConversion)
{
    // A fixed seed gives the same tokens on each run, so a failure can be repeated.
    std::mt19937 random(7);
    // Edge cases first: halfway between two floats (ties to even, the fast way's exact division),
    // -0, denormals and the smallest normal float, and the longest texts the fast way takes
    // beside the shortest it leaves to the full conversion.
    std::vector<std::string> tokens = {
        "16777217.0", "16777219.00000", "33554434.00000", "-16777217", "0.000005", "-0.00000", "-0",
        "0.0000000000000000000000000000000000000000000014", "0.00000000000000000000000000000000000001175494",
        "2147483647.99999", "21474836479.99999", "9999999.99999999", "99999999.9999999", "123456789012345",
        "1234567890123456", ".000000000000001", "0.000000000000001", "00000000000000000000.5",
    };
    for (int i = 0; i < 20000; ++i) {
        // The minus is tested first: i = 21 divides by both 3 and 7 and gets "-", while i = 7 gets
        // "+" and i = 1 gets no sign.
        std::string token = i % 3 == 0 ? "-" : i % 7 == 0 ? "+" : "";
        // Zero to ten digits on each side, so either part can be missing.
        const int integerDigits = static_cast<int>(random() % 11);
        const int fractionDigits = static_cast<int>(random() % 11);
        for (int d = 0; d < integerDigits; ++d)
            token += static_cast<char>('0' + random() % 10);
        // A fraction needs its point. Without one the point is added about half the time, so both
        // "12" and "12." occur.
        if (fractionDigits > 0 || random() % 2)
            token += '.';
        for (int d = 0; d < fractionDigits; ++d)
            token += static_cast<char>('0' + random() % 10);
        // With no digits on either side the token would be empty, a sign or a lone point, which
        // ReadFloat refuses by ending the process.
        if (integerDigits + fractionDigits > 0)
            tokens.push_back(token);
    }
    std::string text;
    // Tokens are parted by one blank or by a line feed and a tab, so the skipping between numbers
    // varies as well.
    for (const std::string& token : tokens)
        text += token + (random() % 2 ? " " : "\n\t");
    // The reference value. std::from_chars takes no leading "+", so the sign is cut off first and
    // applied at the end, which also keeps the sign of "-0". A bare point is tidied on either
    // side: "-.5" becomes "0.5" and gives -0.5f, "+3." becomes "3". Narrowing rounds ties to even,
    // so "16777217.0", halfway between 16777216 and 16777218, gives 16777216.
    const auto expected = [](const std::string& token) {
        const bool negative = token[0] == '-';
        // The condition serves as the start index: 1 skips a sign, 0 keeps the whole token.
        std::string digits = token.substr(token[0] == '-' || token[0] == '+');
        if (digits.back() == '.')
            digits.pop_back();
        if (digits[0] == '.')
            digits.insert(digits.begin(), '0');
        double value = 0;
        std::from_chars(digits.data(), digits.data() + digits.size(), value);
        return static_cast<float>(negative ? -value : value);
    };
    for (int32_t window : {0, 1}) {
        SmallWindow small(window);
        auto stream = StreamOf(text);
        Qel::Lexer lexer(stream);
        for (const std::string& token : tokens) {
            const float value = lexer.ReadFloat();
            // Comparing bits tells -0 from 0 and allows no rounding difference. The assertion
            // stops at the first mismatch, because later reads could be out of step with their
            // tokens.
            ASSERT_EQ(std::bit_cast<uint32_t>(value), std::bit_cast<uint32_t>(expected(token))) << token;
        }
    }
}

TEST(LexerTest, ReadsIntsAndUnsignedsWithTheirLimits)
{
    auto stream = StreamOf("+3 -17 4294967295 -9999999999 4294967295 4294967296 99999999999999999999999");
    Qel::Lexer lexer(stream);
    EXPECT_EQ(lexer.ReadInt(), 3);
    EXPECT_EQ(lexer.ReadInt(), -17);
    // ReadInt stops at the limits of 32 bits: 4294967295 gives the largest int and doesn't wrap to
    // -1. The next token does the same at the lower limit.
    EXPECT_EQ(lexer.ReadInt(), 2147483647);
    // Written as a subtraction because 2147483648 doesn't fit an int literal.
    EXPECT_EQ(lexer.ReadInt(), -2147483647 - 1);
    EXPECT_EQ(lexer.ReadUnsigned(), 4294967295u);
    // 4294967296 is 2 to the power 32, so its low 32 bits are all zero.
    EXPECT_EQ(lexer.ReadUnsigned(), 0u);          // truncated to 32 bits
    EXPECT_EQ(lexer.ReadUnsigned(), 0xFFFFFFFFu); // saturated at the 64-bit limit, then truncated
    EXPECT_TRUE(lexer.IsEof());
}

TEST(LexerTest, ReadsHexAndBools)
{
    // Leading zeros don't count towards the size of a hex number: the first token has twelve
    // digits but its value is 255. The prefix may have a small or a capital X.
    auto stream = StreamOf("0X0000000000ff 0xabc 0x0 0xFFFFFFFF 0x00 true false 1 0");
    Qel::Lexer lexer(stream);
    EXPECT_EQ(lexer.ReadHex(), 255u);
    EXPECT_EQ(lexer.ReadHex(), 0xABCu);
    EXPECT_EQ(lexer.ReadHex(), 0u);
    EXPECT_EQ(lexer.ReadHex(), 0xFFFFFFFFu);
    EXPECT_EQ(lexer.ReadHex(), 0u);
    // Booleans may be words or the digits 1 and 0. The words are case-sensitive; "TRUE" is a
    // syntax error.
    EXPECT_TRUE(lexer.ReadBool());
    EXPECT_FALSE(lexer.ReadBool());
    EXPECT_TRUE(lexer.ReadBool());
    EXPECT_FALSE(lexer.ReadBool());
}

TEST(LexerTest, IdentifiersAndPunctuation)
{
    auto stream = StreamOf("Name.2x_y{ } [ ]#last comment without LF");
    Qel::Lexer lexer(stream);
    EXPECT_EQ(lexer.PeekIdentifier(), "Name.2x");
    EXPECT_EQ(lexer.ReadIdentifier(), "Name.2x");
    // The empty result consumes nothing, as the next check shows, so a caller that loops until it
    // gets a name would not advance here.
    EXPECT_EQ(lexer.ReadIdentifier(), ""); // '_' ends an identifier
    EXPECT_EQ(lexer.PeekChar(), '_');
    // Releasing sets the stream to the lexer's own place, at the '_', so the relative seek by one
    // lands on 'y'. Without it the stream could stand wherever the last window ended.
    lexer.ReleaseStream();
    stream.Seek(1, Qel::Stream::FromCurrent);
    EXPECT_EQ(lexer.ReadIdentifier(), "y");
    lexer.Expect('{');
    EXPECT_EQ(lexer.PeekChar(), '}');
    lexer.Expect('}');
    lexer.Expect('[');
    lexer.Expect(']');
    // Comments count as whitespace, and one that ends with the data instead of a line feed is
    // skipped as well.
    lexer.SkipWhitespace();
    EXPECT_TRUE(lexer.IsEof());
    // At the end PeekChar gives the byte 0xFF. The cast makes both sides char; a plain 0xFF is the
    // int 255 and would differ where char is signed.
    EXPECT_EQ(lexer.PeekChar(), static_cast<char>(0xFF));
}

TEST(LexerTest, HandsTheStreamBackWhereItStands)
{
    // Callers that read or move the stream between tokens release it first; the lexer then goes
    // on from wherever the stream stands, in both directions.
    std::string text = "'first' 12 tail";
    // The long run of blanks puts 'far' well away from the first tokens, so reaching it takes more
    // than one window.
    text += std::string(70000, ' ') + "'far' 7";
    auto stream = StreamOf(text);
    {
        Qel::Lexer lexer(stream);
        EXPECT_EQ(lexer.PeekString(), "first");
        lexer.ReleaseStream();
        // A peek doesn't move the lexer, so the stream goes back to the start although bytes were
        // already fetched from it.
        EXPECT_EQ(stream.GetPosition(), 0);
        EXPECT_EQ(lexer.ReadString(), "first");
        lexer.ReleaseStream();
        // The quoted token fills bytes 0 to 6, and the blank after it stays unread.
        EXPECT_EQ(stream.GetPosition(), 7);
        EXPECT_EQ(lexer.ReadInt(), 12);
        lexer.ReleaseStream();
        // This reads byte 10, the blank after "12", straight from the stream; the lexer then goes
        // on from byte 11.
        EXPECT_EQ(stream.ReadChar(), ' ');
        EXPECT_EQ(lexer.ReadIdentifier(), "tail");
        EXPECT_EQ(lexer.ReadString(), "far"); // across several windows
        lexer.ReleaseStream();
        // Byte 8 is the '1' of "12", far behind the window the lexer last read.
        stream.Seek(8, Qel::Stream::FromStart);
        EXPECT_EQ(lexer.ReadInt(), 12);
    }
    // So does the lexer's end.
    EXPECT_EQ(stream.GetPosition(), 10);
}

TEST(LexerTest, TokensAcrossWindowBoundaries)
{
    const std::string text = "# a comment\n'quoted \\\"text\\\" here' Identifier.2 -12.375 +42 4294967295 0x0000ABCDEF12 "
                             "true \"\" 'tail' Field.1 Field.2 }";
    // The first quoted token takes 22 bytes with its quotes and backslashes, so most of these
    // sizes can't hold it, and each size cuts the later tokens at other places.
    for (int32_t window = 1; window <= 24; ++window) {
        SmallWindow small(window);
        auto stream = StreamOf(text);
        Qel::Lexer lexer(stream);
        // The peek has to return the whole token even when it spans windows, and still leave it
        // for the read that follows.
        EXPECT_EQ(lexer.PeekString(), "quoted \"text\" here") << window;
        EXPECT_EQ(lexer.ReadString(), "quoted \"text\" here") << window;
        EXPECT_EQ(lexer.PeekIdentifier(), "Identifier.2") << window;
        EXPECT_EQ(lexer.ReadIdentifier(), "Identifier.2") << window;
        EXPECT_EQ(lexer.ReadFloat(), -12.375f) << window;
        EXPECT_EQ(lexer.ReadInt(), 42) << window;
        EXPECT_EQ(lexer.ReadUnsigned(), 4294967295u) << window;
        // After its four leading zeros the number has eight digits, the most that fit 32 bits.
        EXPECT_EQ(lexer.ReadHex(), 0xABCDEF12u) << window;
        EXPECT_TRUE(lexer.ReadBool()) << window;
        EXPECT_EQ(lexer.ReadString(), "") << window;
        EXPECT_EQ(lexer.PeekChar(), '\'') << window;
        EXPECT_EQ(lexer.ReadString(), "tail") << window;
        // Field names read in place or, across a window's end, through the lexer's own copy.
        std::string_view name;
        // The name is a view, so it is compared before the lexer is used again.
        EXPECT_TRUE(lexer.ReadIdentifierUnless('}', name) && name == "Field.1") << window;
        EXPECT_EQ(lexer.PeekIdentifier(), "Field.2") << window;
        EXPECT_TRUE(lexer.ReadIdentifierUnless('}', name) && name == "Field.2") << window;
        EXPECT_FALSE(lexer.ReadIdentifierUnless('}', name)) << window;
        EXPECT_FALSE(lexer.ReadIdentifierUnless('}', name)) << window; // the '}' stays
        lexer.Expect('}');
        EXPECT_TRUE(lexer.IsEof()) << window;
        // At the end of the data the call returns true with an empty name. A loop that runs until
        // the closing character must also stop on an empty name, or it won't end on a truncated
        // text.
        EXPECT_TRUE(lexer.ReadIdentifierUnless('}', name) && name.empty()) << window;
    }
}

// ReadIdentifierUnless may hand back the caller's guess in place of the text it read. Longer names
// such as "Fields" and shorter ones such as "Fie" must not be taken for it.
TEST(LexerTest, AGuessedNameIsTakenOnlyWhenItIsTheWholeName)
{
    // Each name read with the guess "Field": the guess itself only where the name is exactly it.
    const std::string text = "Field Field.1 Fields Fie\tField}Field\n Field";
    const std::string_view guess = "Field";
    struct Expected {
        std::string_view name;
        // Whether the returned view may point at the guess's own characters.
        bool guessed;
    };
    const Expected expected[] = {{"Field", true}, {"Field.1", false}, {"Fields", false}, {"Fie", false},
                                 {"Field", true}};
    for (int32_t window = 0; window <= 24; ++window) {
        SmallWindow small(window);
        auto stream = StreamOf(text);
        Qel::Lexer lexer(stream);
        std::string_view name;
        for (const Expected& e : expected) {
            ASSERT_TRUE(lexer.ReadIdentifierUnless('}', name, guess)) << window << ' ' << e.name;
            EXPECT_EQ(name, e.name) << window;
            // A name found by the guess when the window holds it and the byte after it.
            if (!e.guessed) {
                // Compares addresses, not text: a name other than the guess must not be a view of
                // it.
                EXPECT_NE(name.data(), guess.data()) << window << ' ' << e.name;
            } else if (window == 0) {
                // The default window holds the whole text, so the guess must be found. With small
                // windows either source is right, and only the text of the name is checked.
                EXPECT_EQ(name.data(), guess.data()) << e.name;
            }
        }
        EXPECT_FALSE(lexer.ReadIdentifierUnless('}', name, guess)) << window;
        lexer.Expect('}');
        // The last name ends with the data and has no byte after it, so here only the text is
        // checked, not where the view points.
        for (int i = 0; i < 2; ++i) {
            ASSERT_TRUE(lexer.ReadIdentifierUnless('}', name, guess)) << window;
            EXPECT_EQ(name, "Field") << window;
        }
        EXPECT_TRUE(lexer.IsEof()) << window;
    }
}

TEST(LexerTest, QuotedTextComparedInPlace)
{
    // Each token compared with "Bench::Thing": only the same text in matching quotes is it.
    struct Case {
        const char* text;
        bool same;
    } cases[] = {
        {"\"Bench::Thing\" {", true},     {" \n\t'Bench::Thing'{", true}, {"\"Bench::Thing' {", false},
        {"\"Bench::Things\" {", false},   {"\"Bench::Thin\" {", false},  {"\"Bench::\\Thing\" {", false},
        {"Bench::Thing {", false},         {"\"Bench::Thing\"", true},    {"\"Bench::Thing", false},
    };
    for (const Case& c : cases) {
        // With small windows the token may not lie in one: then it is left to a full read.
        for (int32_t window : {0, 1, 5, 13, 14, 15}) {
            // The token is 14 bytes long with its quotes, so 13, 14 and 15 lie just below, at and
            // just above its length.
            SmallWindow small(window);
            const std::string text = c.text;
            auto stream = StreamOf(text);
            Qel::Lexer lexer(stream);
            const bool peeked = lexer.PeekQuoted("Bench::Thing");
            // A false answer for the right token is allowed, as it may only mean that the window
            // didn't hold it. A true answer for another text never is.
            EXPECT_TRUE(c.same || !peeked) << c.text << ' ' << window;
            if (window == 0) {
                EXPECT_EQ(peeked, c.same) << c.text;
            }
            // Asking again must give the same answer, so the peek neither consumes the token nor
            // changes what a later peek finds.
            EXPECT_EQ(lexer.PeekQuoted("Bench::Thing"), peeked) << c.text << ' ' << window;
            const bool read = lexer.ReadQuoted("Bench::Thing");
            EXPECT_EQ(read, peeked) << c.text << ' ' << window;
            if (c.same && !read) { // not consumed: the full read finds the token
                EXPECT_EQ(lexer.ReadString(), "Bench::Thing") << c.text << ' ' << window;
            }
            if (c.same) {
                // By either way the token is now consumed, and the next character is the brace or,
                // where the text ends, 0xFF.
                EXPECT_EQ(lexer.PeekChar(), text.back() == '{' ? '{' : char(0xFF)) << c.text << ' ' << window;
            }
        }
    }
}

TEST(LexerTest, LineNumbers)
{
    auto stream = StreamOf("a\nb\r\n\n  c");
    Qel::Lexer lexer(stream);
    EXPECT_EQ(lexer.GetLineNumber(), 1);
    lexer.ReadIdentifier();
    lexer.ReadIdentifier();
    EXPECT_EQ(lexer.GetLineNumber(), 2);
    EXPECT_EQ(lexer.PeekChar(), 'c'); // looks past the blanks without moving
    EXPECT_EQ(lexer.GetLineNumber(), 2);
    lexer.SkipWhitespace();
    EXPECT_EQ(lexer.GetLineNumber(), 4);
    lexer.ReadIdentifier();
    EXPECT_EQ(lexer.GetLineNumber(), -1);
    // At the end of the data there is no line to name.
    EXPECT_EQ(lexer.FormatSyntaxError("x"), "Syntax error at the end of the file.\n Error: x");
}

TEST(LexerTest, NumbersIgnoreTheCLocale)
{
    // In a locale with a decimal comma, a conversion that follows the locale would refuse the
    // point in "1.5" and read "2,5" as 2.5. Here the comma ends the number, which gives 2.
    QEL_REQUIRE_COMMA_LOCALE(comma);
    auto stream = StreamOf("1.5 2,5");
    Qel::Lexer lexer(stream);
    EXPECT_EQ(lexer.ReadFloat(), 1.5f);
    EXPECT_EQ(lexer.ReadFloat(), 2.0f);
}

using LexerDeathTest = ::testing::Test;

TEST_F(LexerDeathTest, SyntaxErrorsNameTheLine)
{
    // The expected texts are regular expressions searched for in the error output, hence the
    // escaped points and brackets; a part of the message is enough. The 39-digit number lies
    // halfway between the largest float and 2 to the power 128, where rounding to even would give
    // infinity.
    struct Case {
        std::string text;
        // Lambdas without captures convert to this plain function pointer. Where two reads are
        // joined by a comma, the first only moves past a good token.
        void (*read)(Qel::Lexer&);
        std::string expected;
    } cases[] = {
        {"\n'abc", [](Qel::Lexer& l) { l.ReadString(); }, "Syntax error at the end of the file\\.\n Error: Unterminated string"},
        {"x\n  'ab\ncd'", [](Qel::Lexer& l) { l.ReadIdentifier(), l.ReadString(); },
         "Syntax error on line 2\\.\n Error: Illegal EOL found inside quoted string\n Line was:   'ab"},
        {"'a\\q'", [](Qel::Lexer& l) { l.ReadString(); }, "Syntax error on line 1\\.\n Error: Invalid escape sequence"},
        {"\n\nabc", [](Qel::Lexer& l) { l.ReadString(); },
         "Syntax error on line 3\\.\n Error: Illegal symbol found near quoted string\n Line was: abc"},
        {"0x", [](Qel::Lexer& l) { l.ReadHex(); }, "Error: Invalid number"},
        {"0x123456789", [](Qel::Lexer& l) { l.ReadHex(); }, "Error: Invalid number"},
        {"0x1x2", [](Qel::Lexer& l) { l.ReadHex(); }, "Error: Invalid number"},
        {"- 1", [](Qel::Lexer& l) { l.ReadFloat(); }, "Error: Couldn't find expected floating-point expression"},
        {".", [](Qel::Lexer& l) { l.ReadFloat(); }, "Error: Couldn't find expected floating-point expression"},
        {"+ 3", [](Qel::Lexer& l) { l.ReadInt(); }, "Error: Couldn't find expected integer expression"},
        {"-3", [](Qel::Lexer& l) { l.ReadUnsigned(); }, "Error: Couldn't find expected integer expression"},
        {"TRUE", [](Qel::Lexer& l) { l.ReadBool(); }, "Error: Couldn't find expected boolean expression"},
        // A number runs up to a blank, a bracket or the end: no exponent, no second point, no
        // letters, and no fraction where an integer stands.
        {"\n1e999 ]", [](Qel::Lexer& l) { l.ReadFloat(); }, "Syntax error on line 2\\.\n Error: Invalid number\n Line was: 1e999 \\]"},
        {"1.5e3", [](Qel::Lexer& l) { l.ReadFloat(); }, "Error: Invalid number"},
        {"123456789012345678901234567890E1", [](Qel::Lexer& l) { l.ReadFloat(); }, "Error: Invalid number"},
        {"1.5.2", [](Qel::Lexer& l) { l.ReadFloat(); }, "Error: Invalid number"},
        {"2.5", [](Qel::Lexer& l) { l.ReadInt(); }, "Error: Invalid number"},
        {"12px", [](Qel::Lexer& l) { l.ReadUnsigned(); }, "Error: Invalid number"},
        {"0x12345678g", [](Qel::Lexer& l) { l.ReadHex(); }, "Error: Invalid number"},
        {"0xABg", [](Qel::Lexer& l) { l.ReadHex(); }, "Error: Invalid number"},
        // Beyond the float range: refused, not turned into infinity.
        {"340282356779733661637539395458142568448", [](Qel::Lexer& l) { l.ReadFloat(); }, "Error: Number out of range"},
        {"-" + std::string(60, '9') + ".5", [](Qel::Lexer& l) { l.ReadFloat(); }, "Error: Number out of range"},
        {std::string(400, '9'), [](Qel::Lexer& l) { l.ReadFloat(); }, "Error: Number out of range"},
        {"\n  ]", [](Qel::Lexer& l) { l.Expect('}'); }, "Syntax error at the end of the file\\.\n Error: Couldn't get expected '}'"},
        {"x ]\ny", [](Qel::Lexer& l) { l.ReadIdentifier(), l.Expect('}'); },
         "Syntax error on line 1\\.\n Error: Couldn't get expected '}'\n Line was: x ]"},
    };
    for (const Case& c : cases) {
        auto stream = StreamOf(c.text);
        Qel::Lexer lexer(stream, "level.vql");
        // The read runs in a child process, so its end doesn't stop the loop and the lexer here
        // stays unmoved.
        EXPECT_DEATH(c.read(lexer), c.expected) << c.text;
    }
    auto stream = StreamOf("'");
    Qel::Lexer lexer(stream, "level.vql");
    EXPECT_DEATH(lexer.ReadString(), "File: level\\.vql");
}

} // namespace
