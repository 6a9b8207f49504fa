/*
 * Checks the text form of the archives from both sides: the writer against exact texts, the reader
 * against texts given by hand, and both together in round trips. The tests write into a growing
 * memory stream, rewind it and hand the same stream to a reader, or compare its bytes. Floats get
 * the most care, with sweeps over their bit patterns, as what is written must read back in a known
 * way. Wrong nesting, syntax errors and missing files end the program, so they are checked as
 * death tests by their messages.
 */
#include "QelEngine/Common/ITextArchive.h"
#include "QelEngine/Common/ITextFileArchive.h"
#include "QelEngine/Common/PlainBundle.h"
#include "QelEngine/Common/TempFolder.h"
#include "QelEngine/Common/MemoryStream.h"
#include "QelEngine/Common/OTextArchive.h"
#include "Support/CommaLocale.h"

#include "tests/QelEngine/Common/MemoryStreamOf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

using QelTest::StreamOf;

std::string TextOf(Qel::MemoryStream& stream)
{
    // The length comes from the stream and not from a terminator, so the whole content is
    // compared, line ends included.
    return std::string(reinterpret_cast<const char*>(stream.GetData()), static_cast<size_t>(stream.GetSize()));
}

// The scene of the format's own example, written through the archive operations the way the
// object and collection writers drive them.
void WriteMenuScene(Qel::OArchive& out)
{
    // Every Begin call is closed by its own End in reverse order, as the writer panics on any
    // other. A value goes between BeginField and EndField, an element between BeginItem and
    // EndItem.
    out.BeginObject("Qel::Scene");
    out.BeginField("Name");
    out.WriteString("Menu");
    out.EndField();
    out.BeginField("Position");
    out.WriteFloatPair(1.0f, 2.5f);
    out.EndField();
    out.BeginField("Actors");
    // True asks for the long form with each item on a line of its own; the false passed for
    // "Markers" asks for the compact form, which gives "[ ]" when empty.
    out.BeginCollection(true);
    out.BeginItem();
    out.BeginObject("Qel::Image");
    out.BeginField("Name");
    out.WriteString("Title");
    out.EndField();
    out.EndObject();
    out.EndItem();
    out.EndCollection();
    out.EndField();
    out.BeginField("Markers");
    out.BeginCollection(false);
    out.EndCollection();
    out.EndField();
    out.EndObject();
}

TEST(OTextArchiveTest, WritesTheSceneExampleByteForByte)
{
    const std::string expected = "\"Qel::Scene\" {\n"
                                 "\tName \"Menu\"\n"
                                 "\tPosition [ 1.00000 2.50000 ]\n"
                                 "\tActors [\n"
                                 "\t\t\"Qel::Image\" {\n"
                                 "\t\t\tName \"Title\"\n"
                                 "\t\t}\n"
                                 "\t]\n"
                                 "\tMarkers [ ]\n"
                                 "}\n";
    Qel::MemoryStream stream(0, Qel::MemoryStream::AutoResize);
    Qel::OTextArchive out(stream, 0);
    WriteMenuScene(out);
    EXPECT_EQ(TextOf(stream), expected);
    // Once the last object is closed, the writer must be back at the left margin with no context
    // open.
    EXPECT_EQ(out.GetIndent(), 0);
    EXPECT_EQ(out.GetContextDepth(), 0u);

    // The expected text is derived from the first one by turning each line feed into a carriage
    // return and a line feed, so the flag may change nothing else.
    Qel::MemoryStream crlf(0, Qel::MemoryStream::AutoResize);
    Qel::OTextArchive crlfOut(crlf, Qel::OTextArchive::CrLf);
    WriteMenuScene(crlfOut);
    std::string withCrLf;
    for (char c : expected)
        withCrLf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_EQ(TextOf(crlf), withCrLf);
}

TEST(OTextArchiveTest, ObjectsInsideACompactListGoOnOneLine)
{
    Qel::MemoryStream stream(0, Qel::MemoryStream::AutoResize);
    Qel::OTextArchive out(stream, 0);
    // The compact form also applies to what the list contains: the object and its fields are set
    // apart by blanks instead of line breaks and tabs, and no line break follows the end.
    out.BeginCollection(false);
    out.BeginItem();
    out.BeginObject("A");
    out.BeginField("X");
    out.WriteInt(-3);
    out.EndField();
    out.BeginField("Y");
    out.WriteIntPair(4, 5);
    out.EndField();
    out.EndObject();
    out.EndItem();
    out.EndCollection();
    EXPECT_EQ(TextOf(stream), "[ \"A\" { X -3 Y [ 4 5 ] } ]");
}

TEST(OTextArchiveTest, ValueTexts)
{
    // Each row holds a lambda without captures, which converts to a plain function pointer. The
    // rows fix the padding of hex values to eight capital digits, the escapes for tabs, quotes,
    // backslashes and line ends, and that UTF-8 bytes are written as they are.
    struct Case {
        void (*write)(Qel::OArchive&);
        std::string text;
    } cases[] = {
        {[](Qel::OArchive& o) { o.WriteFloat(std::numeric_limits<float>::quiet_NaN()); }, "0"},
        {[](Qel::OArchive& o) { o.WriteFloat(-0.000001f); }, "-0.00000"},
        {[](Qel::OArchive& o) { o.WriteFloat(0.125f); }, "0.12500"},
        {[](Qel::OArchive& o) { o.WriteFloat(1234567.0f); }, "1234567.00000"},
        {[](Qel::OArchive& o) { o.WriteFloat(0.1f); }, "0.10000"},
        {[](Qel::OArchive& o) { o.WriteInt(-2147483647 - 1); }, "-2147483648"},
        {[](Qel::OArchive& o) { o.WriteUnsigned(4294967295u); }, "4294967295"},
        {[](Qel::OArchive& o) { o.WriteHex(0xff00abu); }, "0x00FF00AB"},
        {[](Qel::OArchive& o) { o.WriteBool(true); }, "true"},
        {[](Qel::OArchive& o) { o.WriteBool(false); }, "false"},
        {[](Qel::OArchive& o) { o.WriteString("a\t\"b'\\\n\r\xC3\xA9"); }, "\"a\\t\\\"b\\'\\\\\\n\\r\xC3\xA9\""},
        {[](Qel::OArchive& o) { o.WriteVector3(1, 2, 3); }, "[ 1.00000 2.00000 3.00000 ]"},
    };
    for (const Case& c : cases) {
        // A new stream and archive for each row, so a value stands alone and nothing from an
        // earlier row affects its text.
        Qel::MemoryStream stream(0, Qel::MemoryStream::AutoResize);
        Qel::OTextArchive out(stream, 0);
        c.write(out);
        EXPECT_EQ(TextOf(stream), c.text);
    }
}

TEST(OTextArchiveTest, NumbersIgnoreTheCLocale)
{
    // Under a locale with a decimal comma the text must still have a point, or it would not match
    // the format.
    QEL_REQUIRE_COMMA_LOCALE(comma);
    Qel::MemoryStream stream(0, Qel::MemoryStream::AutoResize);
    Qel::OTextArchive out(stream, 0);
    out.WriteFloat(2.5f);
    EXPECT_EQ(TextOf(stream), "2.50000");
}

// Writes one float and reads it back from the same stream, handing out the text between the two on
// request.
float ReadBackFloat(float value, std::string* text = nullptr)
{
    Qel::MemoryStream stream(0, Qel::MemoryStream::AutoResize);
    Qel::OTextArchive out(stream, 0);
    out.WriteFloat(value);
    if (text)
        *text = TextOf(stream);
    // Writing left the position behind the text; without the rewind the reader would start at the
    // end and find no number.
    stream.Seek(0, Qel::Stream::FromStart);
    Qel::ITextArchive in(stream, "value");
    return in.ReadFloat();
}

TEST(TextArchiveTest, EveryFloatTheWriterWritesReadsBack)
{
    constexpr float Max = std::numeric_limits<float>::max();
    constexpr float Inf = std::numeric_limits<float>::infinity();
    // Five decimals cannot hold the smallest floats, so these read back as zero with their sign.
    // 16777217 is 2^24 + 1, which a float cannot hold: the literal is already 16777216 before
    // anything is written.
    struct Case {
        float value;
        float readBack;
    } cases[] = {
        {Inf, Max}, // written as the largest float, as "inf" would not read
        {-Inf, -Max},
        {std::numeric_limits<float>::quiet_NaN(), 0.0f},
        {std::numeric_limits<float>::denorm_min(), 0.0f},
        {-std::numeric_limits<float>::denorm_min(), -0.0f},
        {std::numeric_limits<float>::min(), 0.0f},
        {Max, Max},
        {-Max, -Max},
        {16777217.0f, 16777216.0f},
        {0.1f, 0.1f},
        {-2.5f, -2.5f},
    };
    for (const Case& c : cases) {
        std::string text;
        const float read = ReadBackFloat(c.value, &text);
        EXPECT_EQ(read, c.readBack) << text;
        // Compared separately because -0.0f == 0.0f holds, so the check above would miss a lost
        // minus sign.
        EXPECT_EQ(std::signbit(read), std::signbit(c.readBack)) << text;
    }
    // A sweep over the bit patterns: every text reads back within the five decimals, and writes
    // again as the same text (NaN's "0" as "0.00000").
    for (uint64_t bits = 0; bits <= 0xFFFFFFFFu; bits += 65521) {
        float value;
        const uint32_t pattern = static_cast<uint32_t>(bits);
        std::memcpy(&value, &pattern, sizeof value);
        // The second text comes from the float read back, so the sweep also shows that writing a
        // file again does not change its numbers.
        std::string text, again;
        const float read = ReadBackFloat(value, &text);
        ReadBackFloat(read, &again);
        // NaN is written as "0", which reads as zero and is then written as "0.00000", so its two
        // texts differ by design.
        if (std::isnan(value))
            continue;
        ASSERT_EQ(text, again);
        // Infinities read back as the largest float, so their distance has no bound. For the
        // others the limit is half a unit of the fifth decimal, plus a share of the value for the
        // coarser steps of large floats.
        if (std::isfinite(value)) {
            ASSERT_LE(std::fabs(read - value), 0.000005f + std::fabs(value) * 1e-7f) << text;
        }
    }
}

// With ExactFloats a float whose five decimals read back as another float takes the digits that
// read it back; one that five decimals hold is written as without the flag.
TEST(TextArchiveTest, ExactFloatsReadBackAsTheSameFloat)
{
    // The same round trip as ReadBackFloat, but with the ExactFloats flag set on the writer; the
    // reader needs no flag.
    const auto exactly = [](float value, std::string& text) {
        Qel::MemoryStream stream(0, Qel::MemoryStream::AutoResize);
        Qel::OTextArchive out(stream, Qel::OTextArchive::ExactFloats);
        out.WriteFloat(value);
        text = TextOf(stream);
        stream.Seek(0, Qel::Stream::FromStart);
        Qel::ITextArchive in(stream, "value");
        return in.ReadFloat();
    };
    constexpr float Max = std::numeric_limits<float>::max();
    // 1/256 would be written as 0.00391, which is another float, so it gets all its digits.
    // 0.00716f and 0.1f come back from five decimals and keep the short text, trailing zeros
    // included.
    const struct {
        float value;
        const char* text;
    } cases[] = {
        {1.0f / 256.0f, "0.00390625"}, // five decimals give 0.00391
        {2.0f / 256.0f, "0.0078125"},
        {0.5f / 256.0f, "0.001953125"},
        {0.37f / 256.0f, "0.0014453125"},
        {0.00716f, "0.00716"}, // held by five decimals: as without the flag
        {0.1f, "0.10000"},
        {-2.5f, "-2.50000"},
        {1234567.0f, "1234567.00000"},
        {std::numeric_limits<float>::quiet_NaN(), "0"},
        {std::numeric_limits<float>::infinity(), "340282346638528859811704183484516925440.00000"},
        {Max, "340282346638528859811704183484516925440.00000"},
    };
    for (const auto& c : cases) {
        std::string text;
        const float read = exactly(c.value, text);
        EXPECT_EQ(text, c.text);
        // NaN reads back as 0 and infinity as the largest float, so for them only the text is
        // checked.
        if (std::isfinite(c.value)) {
            EXPECT_EQ(read, c.value) << text;
        }
    }
    std::string tiny;
    // Five decimals would turn this value into zero. Only the value read back is compared; the
    // text is shown just on failure.
    const float smallest = std::numeric_limits<float>::denorm_min();
    EXPECT_EQ(exactly(smallest, tiny), smallest) << tiny;
    // A sweep over the bit patterns: every finite float reads back as itself, and a float the
    // plain writer's five decimals hold is written as the plain writer writes it.
    for (uint64_t bits = 0; bits <= 0xFFFFFFFFu; bits += 65521) {
        float value;
        const uint32_t pattern = static_cast<uint32_t>(bits);
        std::memcpy(&value, &pattern, sizeof value);
        if (!std::isfinite(value))
            continue;
        std::string text, plain;
        ASSERT_EQ(exactly(value, text), value) << text;
        // A plain round trip that returns the value means five decimals are enough, and then the
        // flag must not alter the text.
        if (ReadBackFloat(value, &plain) == value) {
            ASSERT_EQ(text, plain);
        }
    }
}

TEST(OTextArchiveDeathTest, MismatchedEndIsFatal)
{
    Qel::MemoryStream stream(0, Qel::MemoryStream::AutoResize);
    Qel::OTextArchive out(stream, 0);
    // EXPECT_DEATH runs its statement in a child process, so the writer here survives each check
    // and the next one builds on its state: first nothing is open, then an object, then a field
    // inside that object.
    EXPECT_DEATH(out.EndObject(), "Mismatch archive context");
    out.BeginObject("A");
    EXPECT_DEATH(out.EndCollection(), "Mismatch archive context");
    out.BeginField("F");
    EXPECT_DEATH(out.EndObject(), "Mismatch archive context");
}

TEST(ITextArchiveTest, ReadsWhatTheWriterWrote)
{
    Qel::MemoryStream stream(0, Qel::MemoryStream::AutoResize);
    {
        // Written with carriage returns, so the reading below also shows that they count as white
        // space between the tokens.
        Qel::OTextArchive out(stream, Qel::OTextArchive::CrLf);
        WriteMenuScene(out);
    }
    stream.Seek(0, Qel::Stream::FromStart);
    Qel::ITextArchive in(stream, "menu.scene");
    // Peeking does not consume: BeginObject must still return the same name, and ExpectFieldName
    // below must still find the "Name" that PeekFieldName gave.
    EXPECT_EQ(in.PeekClassName(), "Qel::Scene");
    EXPECT_EQ(in.BeginObject(), "Qel::Scene");
    EXPECT_FALSE(in.IsObjectEnd());
    EXPECT_EQ(in.PeekFieldName(), "Name");
    in.ExpectFieldName("Name");
    EXPECT_EQ(in.ReadString(), "Menu");
    in.ExpectFieldName("Position");
    float x = 0, y = 0;
    in.ReadFloatPair(x, y);
    EXPECT_EQ(x, 1.0f);
    EXPECT_EQ(y, 2.5f);
    in.ExpectFieldName("Actors");
    in.BeginCollection();
    // The end tests only look ahead. The closing bracket or brace is taken by EndCollection or
    // EndObject, which must still be called after them.
    EXPECT_FALSE(in.IsCollectionEnd());
    EXPECT_EQ(in.BeginObject(), "Qel::Image");
    in.ExpectFieldName("Name");
    EXPECT_EQ(in.ReadString(), "Title");
    EXPECT_TRUE(in.IsObjectEnd());
    in.EndObject();
    EXPECT_TRUE(in.IsCollectionEnd());
    in.EndCollection();
    in.ExpectFieldName("Markers");
    in.BeginCollection();
    // An empty list is at its end right after it is opened, so a loop that tests first reads no
    // item.
    EXPECT_TRUE(in.IsCollectionEnd());
    in.EndCollection();
    in.EndObject();
    EXPECT_EQ(in.GetName(), "menu.scene");
}

TEST(ITextArchiveDeathTest, ErrorsNameTheFileAndLine)
{
    {
        auto stream = StreamOf("\"A\" {\n\tName \"x\"\n\tSize 3\n}");
        Qel::ITextArchive in(stream, "Data/menu.scene");
        in.BeginObject();
        in.ExpectFieldName("Name");
        in.ReadString();
        // "Size" stands on the third line of the text, after two line feeds, and that is the line
        // the message must name. The pattern is a regular expression, hence the escaped point.
        EXPECT_DEATH(in.ExpectFieldName("Position"), "Unexpected field name: Size\n File: Data/menu\\.scene, line 3");
    }
    {
        std::string deep;
        for (int i = 0; i < Qel::ITextArchive::MaxNesting; ++i)
            deep += "[\n";
        deep += "[ ]";
        auto stream = StreamOf(deep);
        Qel::ITextArchive in(stream, "deep.scene");
        // Opening exactly MaxNesting lists must succeed; the one after them is fatal.
        for (int i = 0; i < Qel::ITextArchive::MaxNesting; ++i)
            in.BeginCollection();
        EXPECT_DEATH(in.BeginCollection(), "Syntax error on line 257\\.\n Error: Objects and lists nested deeper than "
                                           "256 levels\n Line was: \\[ \\]\n File: deep\\.scene");
    }
}

TEST(ITextFileArchiveTest, ReadsItsOwnFileAndNamesIt)
{
    // Declared first and so destroyed last: the folder stays until the archive and the bundle that
    // use it are gone.
    QelTest::TempFolder temp;
    temp.Write("Data/menu.scene", "\"A\" {\r\n\tX 0x10\r\n\tY [ 1 2 ]\r\n}\r\n");
    // The bundle is rooted at the temporary folder, so the archive opens the file by its relative
    // path and reports that path as its name.
    Qel::PlainBundle bundle(temp.Path());
    Qel::ITextFileArchive in("Data/menu.scene", bundle);
    EXPECT_EQ(in.GetName(), "Data/menu.scene");
    EXPECT_EQ(in.BeginObject(), "A");
    in.ExpectFieldName("X");
    EXPECT_EQ(in.ReadHex(), 16u);
    in.ExpectFieldName("Y");
    int32_t x = 0, y = 0;
    in.ReadIntPair(x, y);
    EXPECT_EQ(y, 2);
    EXPECT_DEATH(in.BeginCollection(),
                 "Syntax error on line 4\\.\n Error: Couldn't get expected '\\['\n Line was: }\r\n File: Data/menu\\.scene");
    // Still works because the failed read happened in the child process and left this reader in
    // front of the brace.
    in.EndObject();
    // A missing file is fatal in the constructor itself, so no archive without a stream comes into
    // being.
    EXPECT_DEATH(Qel::ITextFileArchive("Data/missing.scene", bundle), "Failed to create file stream");
}

} // namespace
