// The word archives: the words each value takes, the chain of end markers, objects and scenes
// written and read back through them, and damaged archives refused without reading past their
// words.

#include "QelEngine/Common/ArchiveError.h"
#include "QelEngine/Common/IBinaryArchive.h"
#include "QelEngine/Common/Image.h"
#include "QelEngine/Common/MemoryStream.h"
#include "QelEngine/Common/OBinaryArchive.h"
#include "QelEngine/Common/OTextArchive.h"
#include "QelEngine/Common/Scene.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using Words = std::vector<uint32_t>;

// An end marker that has not been pointed at a later end yet; the last one in the chain stays like
// this. A written true and the int -1 have the same bits, so only its place tells a marker from a
// value.
constexpr uint32_t kOpen = 0xFFFFFFFFu;

// A text's bytes in one word, the rest zero.
constexpr uint32_t Chars(const char* text)
{
    // The first character goes into the lowest byte, so "X" becomes 0x00000058. The cast to
    // uint8_t keeps a negative char from filling the higher bits.
    uint32_t word = 0;
    for (int i = 0; i < 4 && text[i]; ++i)
        word |= uint32_t(uint8_t(text[i])) << (8 * i);
    return word;
}

std::unique_ptr<Qel::MemoryStream> WordStream(const Words& words)
{
    auto stream = std::make_unique<Qel::MemoryStream>(0, Qel::MemoryStream::AutoResize);
    stream->Write(words.data(), static_cast<int32_t>(words.size() * 4));
    // Writing leaves the stream at its end, so it is wound back for the reader.
    stream->Seek(0, Qel::Stream::FromStart);
    return stream;
}

std::string TextOf(const Qel::Object& object)
{
    Qel::MemoryStream stream(0, Qel::MemoryStream::AutoResize);
    {
        // The inner block destroys the archive before the bytes are taken, so whatever it still
        // writes at its end is in the stream.
        Qel::OTextArchive archive(stream, 0);
        object.Write(archive);
    }
    return std::string(reinterpret_cast<const char*>(stream.GetData()), size_t(stream.GetSize()));
}

TEST(BinaryArchiveTest, AnObjectWithOneIntIsSevenWords)
{
    Qel::OBinaryArchive out;
    out.BeginObject("X");
    out.BeginField("A");
    out.WriteInt(5);
    out.EndField();
    out.EndObject();
    // EndObject adds a new open marker at word 6 and patches word 0 to point there. Between them
    // stand the class name and the field name, each as a byte count and its padded bytes, and then
    // the bare 5 with no type beside it.
    EXPECT_EQ(out.GetWords(), (Words{6, 1, Chars("X"), 1, Chars("A"), 5, kOpen}));

    Qel::MemoryStream stream(0, Qel::MemoryStream::AutoResize);
    out.WriteToStream(stream);
    EXPECT_EQ(stream.GetSize(), 28);
    stream.Seek(0, Qel::Stream::FromStart);
    Qel::IBinaryArchive in(stream, "clip");
    // The constructor has already taken word 0, the first end marker.
    EXPECT_EQ(in.GetPosition(), 1u);
    EXPECT_EQ(in.PeekClassName(), "X");
    EXPECT_EQ(in.BeginObject(), "X");
    EXPECT_FALSE(in.IsObjectEnd());
    EXPECT_EQ(in.ReadFieldName(), "A");
    EXPECT_EQ(in.ReadInt(), 5);
    EXPECT_TRUE(in.IsObjectEnd());
    in.EndObject();
    EXPECT_EQ(in.GetPosition(), 7u);
    // The marker just taken at word 6 is open and points at no end, so standing behind the last
    // word does not count as an object's end.
    EXPECT_FALSE(in.IsObjectEnd());
}

TEST(BinaryArchiveTest, EachValueTakesWholeWords)
{
    // A NaN with extra bits set. NaN never equals itself, so the value is compared as bits when it
    // is read back.
    const float nan = std::bit_cast<float>(0x7FC01234u);
    struct Case {
        const char* what;
        void (*write)(Qel::OArchive&);
        Words words;
    };
    // Word 0 is the first end marker; a list's end patches it to point at its own.
    const Case cases[] = {
        {"empty text", [](Qel::OArchive& a) { a.WriteString(""); }, {kOpen, 0}},
        {"four bytes", [](Qel::OArchive& a) { a.WriteString("Kelp"); }, {kOpen, 4, Chars("Kelp")}},
        {"five bytes", [](Qel::OArchive& a) { a.WriteString("Kelps"); }, {kOpen, 5, Chars("Kelp"), Chars("s")}},
        {"true and false", [](Qel::OArchive& a) { a.WriteBool(true), a.WriteBool(false); }, {kOpen, kOpen, 0}},
        {"negative int", [](Qel::OArchive& a) { a.WriteInt(-2); }, {kOpen, 0xFFFFFFFEu}},
        {"colour", [](Qel::OArchive& a) { a.WriteHex(0x80FF4020u); }, {kOpen, 0x80FF4020u}},
        {"float", [](Qel::OArchive& a) { a.WriteFloat(1.5f); }, {kOpen, 0x3FC00000u}},
        {"a pair", [](Qel::OArchive& a) { a.WriteFloatPair(1.0f, -2.0f); }, {3, 0x3F800000u, 0xC0000000u, kOpen}},
    };
    // Text is a byte count followed by its bytes in whole words, with no terminator: four bytes
    // fill one word, five take two. The pair is written as a list, so word 0 becomes 3, the index
    // of the marker after its two floats.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Qel::OBinaryArchive out;
        c.write(out);
        EXPECT_EQ(out.GetWords(), c.words);
    }

    // Read back: NaN keeps its bits, any word not 0 is true, texts come back whole.
    Qel::OBinaryArchive out;
    out.WriteFloat(nan);
    out.WriteString("Kelps");
    out.WriteString("");
    out.WriteUnsigned(7);
    // A copy, so that words the writer would not produce can be added: here a true that is neither
    // 1 nor the usual all-ones word.
    Words words = out.GetWords();
    words.push_back(0x00010000u);
    // An empty text as the very last word.
    words.push_back(0u);
    const auto stream = WordStream(words);
    Qel::IBinaryArchive in(*stream, "");
    EXPECT_EQ(std::bit_cast<uint32_t>(in.ReadFloat()), 0x7FC01234u);
    EXPECT_EQ(in.ReadString(), "Kelps");
    EXPECT_EQ(in.ReadStringInPlace(), "");
    EXPECT_EQ(in.ReadUnsigned(), 7u);
    EXPECT_TRUE(in.ReadBool());
    EXPECT_EQ(in.ReadString(), "");
    // The final empty text must be read from its count alone, without reaching for a word behind
    // it.
    EXPECT_EQ(in.GetPosition(), in.GetWordCount());
}

TEST(BinaryArchiveTest, ObjectsAndScenesComeBackAsTheyWere)
{
    Qel::Scene scene;
    scene.SetName("Reef");
    auto* kelp = new Qel::Image;
    kelp->SetName("Kelp");
    kelp->SetPosition({512.0f, -256.0f});
    kelp->SetColor(Qel::Color(0x80FF4020u));
    kelp->SetTexturePath("Data\\LandscapeElements\\Kelp.png");
    scene.GetChildren().Add(kelp);
    scene.GetChildren().Add(new Qel::Scene);

    Qel::OBinaryArchive out;
    scene.Write(out);
    // A second object follows the first in the same archive, so reading the scene must stop
    // exactly where this one begins.
    kelp->Write(out);
    Qel::MemoryStream stream(0, Qel::MemoryStream::AutoResize);
    out.WriteToStream(stream);
    EXPECT_EQ(out.GetWords().back(), kOpen);
    EXPECT_NE(out.GetWords().front(), kOpen);

    stream.Seek(0, Qel::Stream::FromStart);
    Qel::IBinaryArchive in(stream, "");
    const std::unique_ptr<Qel::Object> scene2(Qel::ReadObject(in));
    const std::unique_ptr<Qel::Object> kelp2(Qel::ReadObject(in));
    ASSERT_NE(scene2, nullptr);
    ASSERT_NE(kelp2, nullptr);
    // Both objects are written out as text, which compares their written properties and children
    // in one step.
    EXPECT_EQ(TextOf(*scene2), TextOf(scene));
    EXPECT_EQ(TextOf(*kelp2), TextOf(*kelp));
    EXPECT_EQ(in.GetPosition(), in.GetWordCount());
}

TEST(BinaryArchiveTest, DamagedArchivesAreErrorsInsideARecoverableScope)
{
    // The words of a "Qel::Scene" named "Reef".
    Qel::OBinaryArchive out;
    Qel::Scene scene;
    scene.SetName("Reef");
    scene.Write(out);
    const Words good = out.GetWords();

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* message;
    };
    auto bytesOf = [](const Words& words) {
        std::vector<uint8_t> bytes(words.size() * 4);
        std::memcpy(bytes.data(), words.data(), bytes.size());
        return bytes;
    };
    Words cut(good.begin(), good.end() - 3);
    // Word 1 is the byte count of the class name, right after the first marker.
    Words longText = good;
    longText[1] = 1000;
    // Rounding this count up to whole words in 32 bits would wrap: 0xFFFFFFFF + 3 is 2, which
    // makes no words at all. The bounds check must not be misled by that.
    Words hugeText = good;
    hugeText[1] = 0xFFFFFFFFu;
    // A marker that points at no end: the reader reads on to the end of the words.
    Words wrongEnd = good;
    // Word 2 lies inside the class name, so the real end is not recognised. An open marker is then
    // taken for the length of a text, hence the 4294967295 in the expected message.
    wrongEnd[0] = 2;
    Words deep{kOpen};
    // Each round adds seven words: the 10-byte class name "Qel::Scene" and the 6-byte field name
    // "Actors", so every scene opens another inside its child list. The <= makes 257 levels, one
    // more than the limit of 256.
    for (int i = 0; i <= Qel::IBinaryArchive::MaxNesting; ++i)
        deep.insert(deep.end(), {10, Chars("Qel:"), Chars(":Sce"), Chars("ne"), 6, Chars("Acto"), Chars("rs")});
    const Case cases[] = {
        {"ten bytes", std::vector<uint8_t>(10, 0), "Stream size for IBinaryArchive must be multiple of 4!"},
        {"no words", {}, "An archive holds at least its first end marker"},
        {"cut short", bytesOf(cut), "Unexpected end of the archive"},
        {"a text longer than the archive", bytesOf(longText), "A text of 1000 bytes runs past the end of the archive"},
        {"a text of the largest length", bytesOf(hugeText), "A text of 4294967295 bytes runs past the end of the archive"},
        {"a marker that points back", bytesOf(wrongEnd), "A text of 4294967295 bytes runs past the end of the archive"},
        {"objects nested too deep", bytesOf(deep), "Objects nest deeper than 256"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Qel::MemoryStream stream(0, Qel::MemoryStream::AutoResize);
        // An empty vector may have a null data pointer, so nothing is written for the case without
        // words.
        if (!c.bytes.empty())
            stream.Write(c.bytes.data(), static_cast<int32_t>(c.bytes.size()));
        stream.Seek(0, Qel::Stream::FromStart);
        try {
            // The reader is built inside the scope as well, because its constructor already
            // refuses a size that is not a multiple of 4.
            Qel::RecoverableArchiveErrors recoverable;
            Qel::IBinaryArchive in(stream, "clipboard");
            delete Qel::ReadObject(in);
            // Gives damage that ReadObject passes over one more chance to be noticed before the
            // case is counted as failed.
            in.EndCollection();
            ADD_FAILURE() << "no error";
        } catch (const Qel::ArchiveError& error) {
            const std::string message = error.what();
            // Only the beginning is compared, since the full message goes on with details of the
            // place.
            EXPECT_EQ(message.substr(0, std::strlen(c.message)), c.message) << message;
            EXPECT_NE(message.find("\n File: clipboard"), std::string::npos) << message;
        }
    }
}

TEST(BinaryArchiveTest, AnEndThatIsNotAtItsMarkerIsAnError)
{
    const auto stream = WordStream({6, 1, Chars("X"), 1, Chars("A"), 5, kOpen});
    Qel::IBinaryArchive in(*stream, "");
    in.BeginObject();
    // The value 5 is left unread on purpose: the reader stands at word 5 while the object's marker
    // points to word 6.
    in.ReadFieldName();
    try {
        Qel::RecoverableArchiveErrors recoverable;
        in.EndObject();
        ADD_FAILURE() << "no error";
    } catch (const Qel::ArchiveError& error) {
        EXPECT_STREQ(error.what(), "The end of an object is not at its marker (word 6) (at word 5 of 7)");
    }
}

TEST(BinaryArchiveDeathTest, ADamagedArchiveOutsideARecoverableScopeEndsTheProgram)
{
    Qel::MemoryStream stream(0, Qel::MemoryStream::AutoResize);
    stream.Write("0123456789", 10);
    stream.Seek(0, Qel::Stream::FromStart);
    // Ten bytes are two and a half words, so the constructor alone has to end the program.
    // EXPECT_DEATH runs it in a child process and the test itself carries on.
    EXPECT_DEATH(Qel::IBinaryArchive(stream, ""), "Stream size for IBinaryArchive must be multiple of 4!");
}

} // namespace
