/*
 * Checks the string helpers: bounded formatting, number texts, parsing, searching, trimming,
 * splitting and the conversions between UTF-8 and UTF-16. Most tests walk a table of inputs and
 * expected results through one function, with rows picked at the edges: empty and null text, exact
 * fits, cut-off sequences and the limits of a type. Number formatting is also run under a locale
 * with a decimal comma and on several threads at once. The tests share no state, so their order
 * does not matter.
 */
#include "QelEngine/Common/StringUtils.h"

#include "Support/CommaLocale.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <thread>

using namespace Qel;

TEST(StringUtilsTest, SprintfLengthsUpToTheLimit)
{
    // The format pads a zero to the given width, so the width is the length of the result. Width 0
    // still prints the digit itself, hence the expected 1 for it. The longest entry, 16383, is the
    // last length accepted.
    for (int length : {0, 1, 1023, 1024, 4091, 4092, 5000, 16383}) {
        const std::string s = Sprintf("%s%0*d", "", length, 0);
        EXPECT_EQ(s.size(), static_cast<size_t>(length ? length : 1)) << length;
    }
    // Checks the content of a long result and not just its size: 5000 letters and two brackets
    // make 5002 characters.
    const std::string big(5000, 'x');
    EXPECT_EQ(Sprintf("<%s>", big.c_str()), "<" + big + ">");
}

TEST(StringUtilsDeathTest, SprintfPanicsBeyondTheLimit)
{
    const std::string huge(20000, 'x');
    EXPECT_DEATH(Sprintf("%s", huge.c_str()), "Qel::Sprintf\\(\\): resulting string is too long");
    // One more than the 16383 characters that the test above formats, so the two tests together
    // pin the limit from both sides.
    const std::string justOver(16384, 'x');
    EXPECT_DEATH(Sprintf("%s", justOver.c_str()), "resulting string is too long");
}

TEST(StringUtilsTest, SnprintfCutsAndTerminates)
{
    // The size counts the terminator. Size 3 leaves room for two characters of "abc", so the
    // buffer gets "ab" and the result is -1; size 4 holds the whole text and returns its length,
    // 3.
    struct Case {
        size_t size;
        const char* text;
        int expected;
        const char* written;
    };
    const Case cases[] = {
        {1, "abc", -1, ""},   // room for the terminator only
        {3, "abc", -1, "ab"}, // cut
        {4, "abc", 3, "abc"}, // exactly fits
        {8, "", 0, ""},
    };
    for (const Case& c : cases) {
        // Filled without a terminator, so a match with the expected text shows that Snprintf wrote
        // one itself, also when it cut the text.
        char buffer[8] = {'#', '#', '#', '#', '#', '#', '#', '#'};
        EXPECT_EQ(Snprintf(c.size, buffer, "%s", c.text), c.expected) << c.size << " " << c.text;
        EXPECT_STREQ(buffer, c.written);
    }
    // With size 0 not even a terminator may be written, so the marks must survive. A null buffer
    // gives -1 although the size is 4.
    char untouched[4] = {'#', '#', '#', '\0'};
    EXPECT_EQ(Snprintf(0, untouched, "x"), -1);
    EXPECT_STREQ(untouched, "###");
    EXPECT_EQ(Snprintf(4, nullptr, "x"), -1);
}

// A null format stops the program, unlike the null buffer above, which is reported through the
// result.
TEST(StringUtilsDeathTest, SnprintfOfANullFormatIsAnAssertion)
{
    char buffer[4];
    // Called through a pointer, as a caller that computes its format would.
    const auto print = &Snprintf;
    EXPECT_DEATH(print(sizeof buffer, buffer, nullptr), "Assertion failed");
}

TEST(StringUtilsTest, GetFileNameTakesTheLastComponent)
{
    // Both slashes and the colon of a drive end a folder part. Trailing separators are passed over
    // first, so "Data/Levels//" gives "Levels" and not an empty name; a path of nothing but a
    // separator has no name left.
    const struct {
        const char* path;
        const char* name;
    } cases[] = {
        {"Data\\LandscapeElements\\Rock.png", "Rock.png"},
        {"Data/Levels/Level01.vql", "Level01.vql"},
        {"C:Level01.vql", "Level01.vql"},
        {"Data\\Levels\\", "Levels"},
        {"Data/Levels//", "Levels"},
        {"Level01.vql", "Level01.vql"},
        {"", ""},
        {"/", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Qel::GetFileName(c.path), c.name) << c.path;
}

TEST(StringUtilsTest, ToString)
{
    EXPECT_EQ(ToString(0), "0");
    // The smallest int is spelled as a subtraction because 2147483648 does not fit an int, so its
    // negation would have a wider type.
    EXPECT_EQ(ToString(-2147483647 - 1), "-2147483648");
    EXPECT_EQ(ToString(4294967295u), "4294967295");
    struct Case {
        float value;
        const char* expected;
    };
    // Five decimals are written. A value that rounds to zero keeps its sign, and 123456.78f shows
    // the float nearest to that number, which is 123456.78125.
    const Case cases[] = {
        {1.0f, "1.00000"},
        {-0.000001f, "-0.00000"},
        {0.5f, "0.50000"},
        {123456.78f, "123456.78125"},
        {std::numeric_limits<float>::quiet_NaN(), "0"},
        // Infinities have no text a reader accepts: they are written as the largest float.
        {std::numeric_limits<float>::infinity(), "340282346638528859811704183484516925440.00000"},
        {-std::numeric_limits<float>::infinity(), "-340282346638528859811704183484516925440.00000"},
        {std::numeric_limits<float>::denorm_min(), "0.00000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToString(c.value), c.expected);
    // The largest float has 39 digits before the point; with the point and five decimals that
    // makes 45 characters.
    EXPECT_EQ(ToString(std::numeric_limits<float>::max()).size(), 45u);
}

// The integer formatting of "%0.5f" must give the C library's text for every float: a sweep over
// the bit patterns of both signs, denormals and the largest values included.
TEST(StringUtilsTest, FloatTextMatchesTheLibraryFormatting)
{
    // The counter is 64 bits wide because a 32-bit one would wrap and never exceed 0xFFFFFFFF. The
    // step leaves about 430,000 patterns to compare.
    for (uint64_t bits = 0; bits <= 0xFFFFFFFFu; bits += 9973) {
        const float value = std::bit_cast<float>(static_cast<uint32_t>(bits));
        // NaN and the infinities have texts of their own, checked in the test above, which
        // to_chars would not give.
        if (!std::isfinite(value))
            continue;
        // The longest text is a sign and 45 characters, so 64 are enough. to_chars writes no
        // terminator, which is why the string is built up to end.ptr.
        char expected[64];
        const auto end = std::to_chars(expected, expected + sizeof expected, value, std::chars_format::fixed, 5);
        ASSERT_EQ(ToString(value), std::string(expected, end.ptr)) << std::hex << bits;
    }
}

TEST(StringUtilsTest, ParseInt)
{
    struct Case {
        const char* text;
        bool ok;
        int expected;
    };
    // Blanks and tabs are skipped even between the sign and the digits, so "- 1\t2 " reads as -12.
    // Without a leading minus, a later one ends the number, as in "1-2"; a second minus makes the
    // parse fail. Numbers too large for an int stop at its limits, and text without digits is a
    // successful 0.
    const Case cases[] = {
        {"- 1\t2 ", true, -12},
        {" 12", true, 12},
        {"-5", true, -5},
        {"+7", true, 7},
        {"", true, 0},
        {"abc", true, 0},
        {"42abc", true, 42},
        {"1-2", true, 1},
        {"--3", false, 99},
        {"-1-2", false, 99},
        {"2147483647", true, 2147483647},
        {"99999999999999999999", true, 2147483647},
        {"-99999999999999999999", true, -2147483647 - 1},
    };
    for (const Case& c : cases) {
        // Starts at a value that no successful row expects, so the failing rows show that the
        // output is left untouched and "abc" shows that 0 is really written.
        int out = 99;
        EXPECT_EQ(ParseInt(c.text, out), c.ok) << c.text;
        EXPECT_EQ(out, c.expected) << c.text;
    }
}

TEST(StringUtilsTest, NumbersIgnoreTheProcessLocale)
{
    QEL_REQUIRE_COMMA_LOCALE(locale);
    EXPECT_EQ(Sprintf("%.2f|%g", 1.5, 0.25), "1.50|0.25");
    EXPECT_EQ(ToString(2.5f), "2.50000");
    char buffer[16];
    // 3.25 is exact in binary, so one decimal is a tie and goes to the even digit: "3.2". The
    // result 3 is the length of that text.
    EXPECT_EQ(Snprintf(sizeof buffer, buffer, "%.1f", 3.25), 3);
    EXPECT_STREQ(buffer, "3.2");
    // Another thread with the same process locale also formats with a point.
    std::string fromThread;
    // Joined at once, so the string is complete before it is compared and only one thread touches
    // it at a time.
    std::thread([&] { fromThread = Sprintf("%.3f", 0.125); }).join();
    EXPECT_EQ(fromThread, "0.125");
}

TEST(StringUtilsTest, FormattingOnManyThreadsAtOnce)
{
    std::vector<std::thread> threads;
    // One counter per thread: each thread writes only its own element, so no lock is needed, and
    // the counters are read after all threads are joined.
    std::vector<int> failures(8, 0);
    for (int t = 0; t < 8; ++t) {
        // The thread number is copied because the loop goes on changing t; the counters are taken
        // by reference and outlive the joins below.
        threads.emplace_back([t, &failures] {
            for (int i = 0; i < 2000; ++i) {
                // The number ranges of the threads do not overlap: thread 3 formats 300000 to
                // 301999. Text that came from another thread's call would therefore differ from
                // the expected one.
                const std::string expected = std::to_string(t * 100000 + i);
                if (Sprintf("%d", t * 100000 + i) != expected || ToString(t * 100000 + i) != expected)
                    ++failures[static_cast<size_t>(t)];
            }
        });
    }
    for (std::thread& th : threads)
        th.join();
    EXPECT_EQ(failures, std::vector<int>(8, 0));
}

TEST(StringUtilsTest, CaseAndEquality)
{
    // Only ASCII letters change case; the byte 0xE9 and the bytes of the umlaut pass through as
    // they are.
    EXPECT_EQ(ToUpper("renderWidth_1\xE9"), "RENDERWIDTH_1\xE9");
    EXPECT_EQ(ToLower("MiXeD-Ä"), "mixed-Ä");
    EXPECT_EQ(ToUpper('z'), 'Z');
    EXPECT_EQ(ToUpper('{'), '{');

    // The length is given so that the NUL and what follows become part of the string. The
    // comparison ends at the first NUL, so "cd" and "xx" behind it make no difference.
    const std::string withNul("ab\0cd", 5);
    EXPECT_TRUE(StringEquals(withNul, "ab"));
    EXPECT_TRUE(StringEquals(withNul, std::string("ab\0xx", 5)));
    EXPECT_FALSE(StringEquals(std::string("ab"), "abc"));
    // Null is not equal to the empty string, while "" is.
    EXPECT_FALSE(StringEquals(std::string(), static_cast<const char*>(nullptr)));
    EXPECT_TRUE(StringEquals(std::string(), ""));
}

TEST(StringUtilsTest, FindAndSlices)
{
    const std::string path = "data/ui\\menu.scene";
    // The second argument is a set of characters, not a substring: the slash at 4 is found
    // although the backslash at 7 is listed first.
    EXPECT_EQ(Find(path, "\\/"), 4);
    EXPECT_EQ(Find(path, "#"), -1);
    EXPECT_EQ(Find(path, nullptr), -1);

    struct Last {
        int position, lowerBound, expected;
    };
    // The search runs backwards from the position, which may lie past the end, down to and
    // including the lower bound. From 6 it finds the slash at 4, but with the bound at 5 it finds
    // nothing; {4, 4} finds it in a range of one character. A bound above the position gives -1.
    const Last lasts[] = {{100, 0, 7}, {6, 0, 4}, {6, 5, -1}, {3, 0, -1}, {4, 4, 4}, {2, 5, -1}};
    for (const Last& c : lasts)
        EXPECT_EQ(FindLastBetween(path, "\\/", c.position, c.lowerBound), c.expected) << c.position;
    EXPECT_EQ(FindLastBetween(path, nullptr, 10, 0), -1);

    EXPECT_EQ(Substring("abcdef", 2, 3), "cde");
    // A count that reaches past the end is cut to what is there, and a start exactly at the end
    // gives an empty string.
    EXPECT_EQ(Substring("abcdef", 4, 10), "ef");
    EXPECT_EQ(Substring("abcdef", 6, 1), "");
    EXPECT_EQ(Substring(static_cast<const char*>(nullptr), 0, 3), "");
    EXPECT_EQ(Substring("abc", 0, 0), "");
    // For a std::string a count of -1 means everything up to the end.
    EXPECT_EQ(Substring(std::string("abcdef"), 1, -1), "bcdef");
    EXPECT_EQ(Substring(std::string("abcdef"), 1, 2), "bc");
    EXPECT_EQ(Substring(std::string("abc"), 3, 2), "");
    EXPECT_EQ(Right("abcdef", 2), "ef");
    EXPECT_EQ(Right("abc", 5), "abc");
    EXPECT_EQ(Right("abc", 0), "");
}

TEST(StringUtilsTest, Trimming)
{
    // Without a set only blanks are removed: the last blank goes, and the tab before it stops the
    // trimming.
    EXPECT_EQ(Trim("  a b \t "), "a b \t");
    EXPECT_EQ(Trim("    "), "");
    // The set names single characters in any order, so "xxy" is removed as a whole. A null or
    // empty set leaves the text unchanged, and null text gives an empty string.
    EXPECT_EQ(TrimLeft("xxyab", "xy"), "ab");
    EXPECT_EQ(TrimLeft("xyx", "xy"), "");
    EXPECT_EQ(TrimLeft(" a", nullptr), " a");
    EXPECT_EQ(TrimRight(std::string("ab\r\n\r\n"), "\r\n"), "ab");
    EXPECT_EQ(TrimRight(std::string("\n\n"), "\n"), "");
    EXPECT_EQ(TrimRight(std::string("a "), nullptr), "a ");
    EXPECT_EQ(TrimRight("name...", "."), "name");
    EXPECT_EQ(TrimRight(static_cast<const char*>(nullptr), "."), "");
    EXPECT_EQ(TrimRight("a..", ""), "a..");
}

TEST(StringUtilsTest, ReplaceAll)
{
    struct Case {
        const char* text;
        const char* what;
        const char* with;
        const char* expected;
    };
    // A null replacement deletes the matches, while a null or empty search text changes nothing.
    // Inserted text is not searched again: in "%%" each sign becomes two, which gives four and
    // then ends.
    const Case cases[] = {
        {"a\\b\\c", "\\", "/", "a/b/c"},
        {"aaa", "a", "aa", "aaaaaa"}, // scanning resumes after each insertion
        {"abcabc", "bc", nullptr, "aa"},
        {"abc", nullptr, "x", "abc"},
        {"abc", "", "x", "abc"},
        {"abc", "zz", "x", "abc"},
        {"%%", "%", "%%", "%%%%"},
    };
    for (const Case& c : cases) {
        std::string s = c.text;
        ReplaceAll(s, c.what, c.with);
        EXPECT_EQ(s, c.expected) << c.text;
    }
    std::string s = "x-y";
    ReplaceAll(s, "-", std::string("--"));
    EXPECT_EQ(s, "x--y");
}

TEST(StringUtilsTest, Split)
{
    using Pieces = std::vector<std::string>;
    struct Case {
        const char* text;
        Pieces expected;
    };
    // An empty piece is kept at the start and in the middle but dropped at the end: "a," has one
    // piece, "," has one empty piece and "" has none.
    const Case cases[] = {
        {"a,,b", {"a", "", "b"}}, {"a,", {"a"}}, {",a", {"", "a"}}, {"", {}}, {",", {""}}, {"abc", {"abc"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Split(c.text, ','), c.expected) << c.text;
    // Each character of the separator text splits on its own, so both the semicolon and the blank
    // do. Null separators leave the text in one piece.
    EXPECT_EQ(Split("a;b c", "; "), (Pieces{"a", "b", "c"}));
    EXPECT_EQ(Split("a;b", static_cast<const char*>(nullptr)), Pieces{"a;b"});
}

TEST(StringUtilsTest, Utf8SequenceLength)
{
    struct Case {
        unsigned char lead;
        int expected;
    };
    // The length follows from the high bits of the lead byte alone. Continuation bytes (0x80 to
    // 0xBF) and bytes from 0xF8 give 0, while 0xF7 still counts as 4 although such a sequence lies
    // beyond U+10FFFF.
    const Case cases[] = {{0x00, 1}, {0x7F, 1}, {0x80, 0}, {0xBF, 0}, {0xC3, 2},
                          {0xE2, 3}, {0xF0, 4}, {0xF7, 4}, {0xF8, 0}, {0xFF, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(Utf8SequenceLength(c.lead), c.expected) << int(c.lead);
}

TEST(StringUtilsTest, Utf8RoundTrips)
{
    const std::string texts[] = {
        "", "plain", "caf\xC3\xA9", "\xE2\x82\xAC 5", "\xF0\x9F\x98\x80", "\xEF\xBF\xBF\xF4\x8F\xBF\xBF",
    };
    for (const std::string& t : texts)
        EXPECT_EQ(WideToUtf8(Utf8ToWide(t)), t);

    // U+1F600 less 0x10000 is 0xF600: its upper ten bits, 0x3D, make the high surrogate 0xD83D,
    // and the lower ten, 0x200, make the low one 0xDE00.
    EXPECT_EQ(Utf8ToWide("\xF0\x9F\x98\x80"), (WideString{0xD83D, 0xDE00}));
    EXPECT_EQ(WideToUtf8(WideString{0xD83D, 0xDE00}), "\xF0\x9F\x98\x80");
    EXPECT_EQ(Utf8ToWide("A\xC3\xA9\xE2\x82\xAC"), (WideString{u'A', 0xE9, 0x20AC}));

    std::string appended;
    // The code points sit where the encoded length changes: 0x7FF is the last of two bytes, 0x800
    // the first of three, 0x10000 the first of four and 0x10FFFF the last one valid.
    for (char32_t cp : {0x41u, 0x7FFu, 0x800u, 0xFFFFu, 0x10000u, 0x10FFFFu}) {
        appended.clear();
        Utf8Append(cp, appended);
        const char* it = appended.data();
        // Utf8Next moves the pointer past what it decoded, so after a single character it must
        // stand at the end.
        EXPECT_EQ(Utf8Next(it, appended.data() + appended.size()), cp);
        EXPECT_EQ(it, appended.data() + appended.size());
    }
}

TEST(StringUtilsTest, InvalidUtfBecomesTheReplacementCharacter)
{
    struct Case {
        std::string utf8;
        WideString expected;
    };
    // A cut-off sequence gives one replacement character as a whole, not one for each byte left.
    const Case cases[] = {
        {"a\xC3", {u'a', 0xFFFD}},          // cut-off two-byte sequence
        {"\xE2\x82", {0xFFFD}},             // cut-off three-byte sequence
        {"\xF0\x9F\x98", {0xFFFD}},         // cut-off four-byte sequence
        {"\xF7\xBF\xBF\xBF", {0xFFFD}},     // beyond U+10FFFF
        {"\x80x", {0x80, u'x'}},            // stray byte decodes to itself
        {"\xFF", {0xFF}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utf8ToWide(c.utf8), c.expected);

    // Iterator form stops exactly at the end of a cut-off sequence.
    const std::string cut = "\xE2\x82";
    std::string::const_iterator it = cut.begin();
    EXPECT_EQ(Utf8Next(it, cut.end()), ReplacementCharacter);
    EXPECT_TRUE(it == cut.end());

    const std::string fffd = "\xEF\xBF\xBD";
    struct WideCase {
        WideString wide;
        std::string expected;
    };
    // In the last row only the first high surrogate is replaced; the second must still pair with
    // the low one after it, so a failed pair may use up just one unit.
    const WideCase wides[] = {
        {{u'a', 0xD83D}, "a" + fffd},             // high surrogate as the last unit
        {{0xD83D, u'b'}, fffd + "b"},             // high surrogate not followed by a low one
        {{0xDE00, u'c'}, fffd + "c"},             // lone low surrogate
        {{0xD83D, 0xD83D, 0xDE00}, fffd + "\xF0\x9F\x98\x80"},
    };
    for (const WideCase& c : wides)
        EXPECT_EQ(WideToUtf8(c.wide), c.expected);

    std::string out;
    // The first value past the Unicode range; it is appended as the three bytes of U+FFFD.
    Utf8Append(0x110000, out);
    EXPECT_EQ(out, fffd);
}

TEST(StringUtilsTest, ToWideStringReplacesHighBytes)
{
    // Works byte by byte without decoding UTF-8: three bytes give three units, with a question
    // mark for the high one.
    EXPECT_EQ(ToWideString("a\xE9z"), (WideString{u'a', u'?', u'z'}));
}
