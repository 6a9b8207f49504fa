// Numbers as the property rows read and show them: a typed text is read whole, whatever the
// locale, or refused with its reason; a float is shown as the level file writes it, and that text
// reads back as the very same float.

#include "Editor/Window/Properties/RowNumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace {

// Checks number text in both directions without opening a window. The first test runs tables of
// typed texts through ReadNumber, ReadFloat and ReadWholeNumber, which return whether the text was
// accepted and hand back the number and the reason for a refusal through references. The second
// turns floats into text with FloatText and feeds that text to ReadFloat, so the two must agree.
// In the tables an empty reason stands for success, and one column therefore gives both the
// expected result and the expected message.
TEST(RowNumberTextTest, TextsAreReadWholeOrRefusedWithTheReason)
{
    struct Case {
        const char* text;
        const char* reason; // empty: read
        double value;
    };
    // Too small a number becomes zero and keeps its sign, while too large a one is refused. The
    // longest exponents do not fit 64 bits, and 10e9223372036854775807 has the largest that does,
    // with a mantissa of 10 that would push it one further.
    const Case numbers[] = {
        {"2.5", "", 2.5},
        {" +1e3 ", "", 1000.0},
        {"-0.125", "", -0.125},
        {"1e-400", "", 0.0},
        {"-1e-400", "", -0.0},
        {"1e400", "beyond the float range", 0},
        {"-1e400", "beyond the float range", 0},
        {"10e9223372036854775807", "beyond the float range", 0},
        {"1e99999999999999999999", "beyond the float range", 0},
        {"1e-99999999999999999999", "", 0.0},
        {"1,5", "not a number", 0},
        {"1.2.3", "not a number", 0},
        {"0x10", "not a number", 0},
        {"++1", "not a number", 0},
        {"", "not a number", 0},
        {"   ", "not a number", 0},
    };
    for (const Case& c : numbers) {
        // No row expects -7, so a reader that returns true without storing a number fails the
        // comparison below.
        double value = -7.0;
        std::string why;
        EXPECT_EQ(ReadNumber(c.text, value, why), *c.reason == '\0') << c.text;
        EXPECT_EQ(why, c.reason) << c.text;
        if (*c.reason == '\0') {
            EXPECT_EQ(value, c.value) << c.text;
            // -0.0 == 0.0 holds, so only the sign bit tells "-1e-400" from "1e-400".
            EXPECT_EQ(std::signbit(value), std::signbit(c.value)) << c.text;
        }
    }
    // 1e39 fits a double but not a float, whose largest value is about 3.4028e38; 3.4e38 lies just
    // below that.
    float single = 0.0f;
    std::string why;
    EXPECT_FALSE(ReadFloat("1e39", single, why));
    EXPECT_EQ(why, "beyond the float range");
    EXPECT_TRUE(ReadFloat("3.4e38", single, why));

    struct Whole {
        const char* text;
        const char* reason;
        int64_t value;
    };
    // 2147483648 is one more than a 32-bit integer holds. By default a leading zero has no
    // meaning, so "010" is ten.
    const Whole wholes[] = {
        {"2147483648", "", 2147483648LL},
        {"+7", "", 7},
        {" -1 ", "", -1},
        {"010", "", 10},
        {"0x10", "not a whole number", 0},
        {"9223372036854775807", "", std::numeric_limits<int64_t>::max()},
        {"9223372036854775808", "beyond the integer range", 0},
        {"99999999999999999999", "beyond the integer range", 0},
        {"-99999999999999999999", "beyond the integer range", 0},
        {"1e3", "not a whole number", 0},
        {"2.5", "not a whole number", 0},
        {"12abc", "not a whole number", 0},
        {"", "not a whole number", 0},
    };
    for (const Whole& c : wholes) {
        int64_t value = -7;
        // The string is shared by all the loops and still holds the last refusal, which would fail
        // the rows that expect an empty reason.
        why.clear();
        EXPECT_EQ(ReadWholeNumber(c.text, value, why), *c.reason == '\0') << c.text;
        EXPECT_EQ(why, c.reason) << c.text;
        if (*c.reason == '\0') {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }

    // A row with bounds reads the same numbers and refuses those outside them.
    const Whole bytes[] = {
        {"0", "", 0},
        {" 255 ", "", 255},
        {"+5", "", 5},
        {"010", "", 10},
        {"256", "not from 0 to 255", 0},
        {"-1", "not from 0 to 255", 0},
        {"0x10", "not a whole number", 0},
        {"99999999999999999999", "beyond the integer range", 0},
    };
    for (const Whole& c : bytes) {
        int64_t value = -7;
        why.clear();
        // Both bounds are inclusive. Text that is no whole number, or is too long for 64 bits,
        // keeps its own reason instead of the one naming the bounds.
        EXPECT_EQ(ReadWholeNumber(c.text, value, why, 0, 255), *c.reason == '\0') << c.text;
        EXPECT_EQ(why, c.reason) << c.text;
        // A refused text must leave the caller's number untouched, here at -7.
        EXPECT_EQ(value, *c.reason == '\0' ? c.value : -7) << c.text;
    }

    // Written as the C scanning pattern "%i" reads it: hexadecimal after "0x", octal after a 0.
    const Whole scanned[] = {
        {"0x10", "", 16},
        {" 0XfF ", "", 255},
        {"010", "", 8},
        {"0", "", 0},
        {"00", "", 0},
        {"-010", "", -8},
        {"+0x7fffffffffffffff", "", std::numeric_limits<int64_t>::max()},
        {"-0x8000000000000000", "", std::numeric_limits<int64_t>::min()},
        {"0x8000000000000000", "beyond the integer range", 0},
        {"0x10000000000000000", "beyond the integer range", 0},
        {"08", "not a whole number", 0},
        {"0x", "not a whole number", 0},
        {"0x-5", "not a whole number", 0},
        {"0xg", "not a whole number", 0},
        {"--1", "not a whole number", 0},
        {"1 0", "not a whole number", 0},
    };
    for (const Whole& c : scanned) {
        int64_t value = -7;
        why.clear();
        // The notation comes after the bounds, so the full 64-bit range is passed to refuse
        // nothing extra. The sign counts before the range is judged: 0x8000000000000000 is 2^63,
        // which fits only when negative. "08" fails because 8 is no octal digit.
        EXPECT_EQ(ReadWholeNumber(c.text, value, why, std::numeric_limits<int64_t>::min(),
                                  std::numeric_limits<int64_t>::max(), WholeNotation::Scanned),
                  *c.reason == '\0')
            << c.text;
        EXPECT_EQ(why, c.reason) << c.text;
        EXPECT_EQ(value, *c.reason == '\0' ? c.value : -7) << c.text;
    }
}

TEST(RowNumberTextTest, AFloatsTextIsTheLevelFilesAndReadsBackAsTheSameFloat)
{
    struct Case {
        float value;
        const char* text;
    };
    // Small values are written out without an exponent, and whole ones without a decimal point.
    for (const Case& c : {Case{35.91406f, "35.91406"}, Case{1.0f, "1"}, Case{0.5f, "0.5"}, Case{-2.25f, "-2.25"},
                          Case{0.15f, "0.15"}, Case{0.000001f, "0.000001"}, Case{1e-7f, "0.0000001"},
                          Case{-0.0f, "-0"}, Case{16777216.0f, "16777216"}}) {
        EXPECT_EQ(FloatText(c.value).utf8_string(), c.text);
        float back = 0.0f;
        std::string why;
        // An assertion, because after a failed read the comparisons below would only test the
        // initial 0.
        ASSERT_TRUE(ReadFloat(FloatText(c.value), back, why)) << c.text;
        EXPECT_EQ(back, c.value) << c.text;
        EXPECT_EQ(std::signbit(back), std::signbit(c.value)) << c.text;
    }
    // Values five decimals cannot tell apart keep the digits that do.
    for (const float value : {1.0f / 3.0f, 0.123456789f, 12.345678f, 1e-30f, 0.00001f}) {
        float back = 0.0f;
        std::string why;
        ASSERT_TRUE(ReadFloat(FloatText(value), back, why));
        // Exact equality is intended. With five decimals 1e-30f would become 0 and a third
        // 0.33333, and neither reads back as the same float.
        EXPECT_EQ(back, value) << FloatText(value);
    }
    // The second argument is the most decimals shown, not a fixed count: 2.0000001 rounds to
    // 2.000000 at six, and the trailing zeros and point are dropped.
    EXPECT_EQ(DecimalText(1.25, 6).utf8_string(), "1.25");
    EXPECT_EQ(DecimalText(2.0000001, 6).utf8_string(), "2");
}

} // namespace
