// The clipboard's two sections, word for word, and what a paste reads back or refuses.

#include "EditorObjectText.h"

#include "Editor/Common/Clipboard.h"
#include "Editor/Common/Coin.h"

#include "QelEngine/Common/Image.h"
#include "QelEngine/Common/MemoryStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using Words = std::vector<uint32_t>;
// The last end marker of a stream holds this word, as there is no later marker for it to point at.
// The markers before it hold the word index of the next one.
constexpr uint32_t kOpen = 0xFFFFFFFFu;

// Packs up to four characters into a word with the first in the lowest byte, as they lie in a
// little-endian stream. Shorter text leaves the upper bytes zero: "ge" gives 0x00006567.
constexpr uint32_t Chars(const char* text)
{
    // The cast to uint8_t keeps a character with its top bit set from being sign-extended over the
    // other bytes.
    uint32_t word = 0;
    for (int i = 0; i < 4 && text[i]; ++i)
        word |= uint32_t(uint8_t(text[i])) << (8 * i);
    return word;
}

// Copies from the stream's buffer, so its read position neither matters nor moves. Bytes after the
// last full word are left out by the division.
Words WordsOf(Qel::MemoryStream& stream)
{
    Words words(size_t(stream.GetSize()) / 4);
    std::memcpy(words.data(), stream.GetData(), words.size() * 4);
    return words;
}

TEST(ClipboardTest, ObjectsAndGraphicsGoInTwoSections)
{
    Coin coin;
    coin.SetPosition({2.0f, -1.0f});
    Qel::Image kelp;
    kelp.SetName("Kelp");
    const std::vector<const GameObject*> objects{&coin};
    const std::vector<const Qel::Graphic*> graphics{&kelp};
    // The coin: its class, its position as a list of two floats, the list's and the object's ends.
    const Words coinWords{4, Chars("Coin"), 8, Chars("Posi"), Chars("tion"), 0x40000000u, 0xBF800000u};
    // A string is its length in bytes, then its characters padded with zeros to a full word:
    // "Qel::Image" is 10 and three words.
    const Words kelpWords{10, Chars("Qel:"), Chars(":Ima"), Chars("ge"), 4, Chars("Name"), 4, Chars("Kelp")};

    struct Case {
        const char* what;
        std::vector<const GameObject*> objects;
        std::vector<const Qel::Graphic*> graphics;
        Words words;
    };
    // Strings the parts together unchanged, so the marker values in the cases below are indexes
    // into the joined list. In "both", word 0 holds 8, the coin fills words 1 to 7, and the chain
    // runs 8, 9, 10, 19, 20; the image fills words 11 to 18.
    auto join = [](std::initializer_list<Words> parts) {
        Words all;
        for (const Words& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    const Case cases[] = {
        // Three markers in a row close the coin and both sections; the second section is empty.
        {"objects only", objects, {}, join({{8}, coinWords, {9, 10, 11, kOpen}})},
        // The first section is empty: word 0 points at word 1.
        {"graphics only", {}, graphics, join({{1, 10}, kelpWords, {11, kOpen}})},
        {"both", objects, graphics, join({{8}, coinWords, {9, 10, 19}, kelpWords, {20, kOpen}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::unique_ptr<Qel::MemoryStream> stream = WriteClipboard(c.objects, c.graphics);
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(WordsOf(*stream), c.words);

        // The stream has just been written, so it is rewound for the read to begin at word 0.
        stream->Seek(0, Qel::Stream::FromStart);
        ClipboardContent content;
        std::string error;
        ASSERT_TRUE(ReadClipboard(*stream, content, error)) << error;
        ASSERT_EQ(content.objects.size(), c.objects.size());
        ASSERT_EQ(content.graphics.size(), c.graphics.size());
        if (!c.objects.empty()) {
            EXPECT_EQ(EditorTest::WriteText(*content.objects[0]), EditorTest::WriteText(coin));
        }
        if (!c.graphics.empty()) {
            EXPECT_EQ(EditorTest::WriteText(*content.graphics[0]), EditorTest::WriteText(kelp));
        }
    }
    // With nothing to copy there is no stream at all, rather than one with two empty sections.
    EXPECT_EQ(WriteClipboard({}, {}), nullptr);
}

TEST(ClipboardTest, APasteRefusesWhatIsNotInItsPlace)
{
    Coin coin;
    Qel::Image kelp;
    const std::vector<const GameObject*> objects{&coin};
    const std::vector<const Qel::Graphic*> graphics{&kelp};
    struct Case {
        const char* what;
        Words words;
        const char* error;
    };
    // Word 0 points at word 1, so the first section is empty and the coin, without properties,
    // stands in the second, where only graphics belong.
    Words swapped{1, 4, 4, Chars("Coin"), 5, kOpen};
    Words unknown{3, 4, Chars("Nobo"), kOpen};
    // Starts from a valid stream of both sections and loses two words at its end, where the
    // layouts above have their closing markers.
    Words cut = WordsOf(*WriteClipboard(objects, graphics));
    cut.pop_back();
    cut.pop_back();
    // A coin at (2, -1) whose x is made a float that is no number: a level it went into would not
    // read back as it was saved.
    Coin placed;
    placed.SetPosition({2.0f, -1.0f});
    const Words good = WordsOf(*WriteClipboard(std::vector<const GameObject*>{&placed}, {}));
    // The search result is used unchecked, so the coin must be saved with x = 2, whose bits are
    // 0x40000000. Each call changes a fresh copy and leaves the good words alone.
    auto withX = [&](uint32_t bits) {
        Words words = good;
        *std::find(words.begin(), words.end(), 0x40000000u) = bits;
        return words;
    };
    const Case cases[] = {
        {"a game object among the graphics", swapped, "ReadCollectionFromArchive failed: invalid collection item class Coin"},
        {"a class nobody registered", unknown, "Unregistered class: Nobo"},
        {"cut short", cut, "Unexpected end of the archive"},
        {"a NaN", withX(0x7FC00000u), "a float that is not a finite number (nan)"},
        {"an infinity", withX(0x7F800000u), "a float that is not a finite number (inf)"},
        {"a negative infinity", withX(0xFF800000u), "a float that is not a finite number (-inf)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Qel::MemoryStream stream(0, Qel::MemoryStream::AutoResize);
        stream.Write(c.words.data(), static_cast<int32_t>(c.words.size() * 4));
        stream.Seek(0, Qel::Stream::FromStart);
        ClipboardContent content;
        // A coin is already in the content, so that the count after the refusal shows that the
        // failed read neither added to the list nor emptied it.
        content.objects.emplace_back(new Coin);
        std::string error;
        EXPECT_FALSE(ReadClipboard(stream, content, error));
        // Only the start of the message is compared, so a case need not spell out what follows it.
        EXPECT_EQ(error.substr(0, std::strlen(c.error)), c.error) << error;
        EXPECT_EQ(content.objects.size(), 1u);
    }
}

} // namespace
