// The dictionary: entries, value trimming, byte-order marks, bad input; and the expansion of "$"
// texts through the application's dictionary.

#include "TempFolder.h"

#include "QelEngine/Common/Application.h"
#include "QelEngine/Common/BundleSystem.h"
#include "QelEngine/Common/Localization.h"
#include "QelEngine/Common/Text.h"
#include "QelEngine/Common/Utils.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace Qel {
namespace {

using Entries = std::map<std::string, std::string>;

// Collects the application's log messages while it lives. The destructor sets no listener at all,
// not the one before, so only one recorder should exist at a time.
class LogRecorder : public ApplicationListener {
public:
    LogRecorder() { Application::Instance().SetListener(this); }
    ~LogRecorder() override { Application::Instance().SetListener(nullptr); }
    // Messages are joined without a separator, so a test that compares the whole log also notices
    // an extra message.
    void OnLogMessage(const char* text) override { log += text; }
    std::string log;
};

// Each call fills a new table, so no entries carry over between cases. The entries are returned by
// value because the table ends with the call.
Entries Read(const std::string& text)
{
    Localization table;
    table.LoadFromText(text, "Dictionary.txt");
    return table.GetEntries();
}

// A value loses one line break after its key and at most two at its end: "x" with three CR LF
// pairs keeps one. CR LF counts as a single break, as do a lone CR and a lone LF.
TEST(LocalizationTest, EntriesRunFromKeyToTheNextOpeningBracket)
{
    struct Case {
        const char* what;
        std::string text;
        Entries entries;
    } cases[] = {
        {"one line with CR LF", "[Title]Deep Blue\r\n", {{"Title", "Deep Blue"}}},
        {"value on the next line", "[Title]\r\nDeep Blue\r\n[Next]x", {{"Title", "Deep Blue"}, {"Next", "x"}}},
        {"value on the next line, LF", "[Title]\nDeep Blue\n", {{"Title", "Deep Blue"}}},
        {"only one line break after the key goes", "[Title]\n\nDeep Blue", {{"Title", "\nDeep Blue"}}},
        {"multi-line value", "[Help]Swim\nand eat\r\n", {{"Help", "Swim\nand eat"}}},
        {"three blank lines: two line ends trimmed", "[A]x\r\n\r\n\r\n[B]y", {{"A", "x\r\n"}, {"B", "y"}}},
        {"CR line ends", "[A]\rx\r\r[B]y\r", {{"A", "x"}, {"B", "y"}}},
        {"repeated key: the later wins", "[A]first\n[B]b\n[A]second\n", {{"A", "second"}, {"B", "b"}}},
        {"']' inside a value stays", "[A]1 ] 2\n", {{"A", "1 ] 2"}}},
        {"'[' starts the next entry", "[A]x[B]y", {{"A", "x"}, {"B", "y"}}},
        {"empty key skipped", "[]lost\n[A]kept", {{"A", "kept"}}},
        {"text before the first entry ignored", "notes\n[A]x", {{"A", "x"}}},
        {"UTF-8 mark skipped", "\xEF\xBB\xBF[A]x", {{"A", "x"}}},
        {"half a mark is text", "\xEF\xBB[A]x", {{"A", "x"}}},
        {"UTF-8 keys and values as bytes", "[Gr\xC3\xBC\xC3\x9F\x65]\xD0\x9F\xD1\x80\xD0\xB8",
         {{"Gr\xC3\xBC\xC3\x9F\x65", "\xD0\x9F\xD1\x80\xD0\xB8"}}},
        {"keys are case-sensitive", "[a]1[A]2", {{"a", "1"}, {"A", "2"}}},
        {"empty value", "[A][B]", {{"A", ""}, {"B", ""}}},
        {"empty file", "", {}},
        {"one byte", "[", {}},
        {"one byte of text", "x", {}},
        {"two bytes", "[]", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Read(c.text), c.entries) << c.what;
}

TEST(LocalizationTest, AKeyWithoutClosingBracketTakesTheRestWithAWarning)
{
    LogRecorder log;
    // The value of "A" loses both its line feeds. The unclosed key keeps the line feed inside it
    // and gets an empty value.
    EXPECT_EQ(Read("[A]x\n\n[broken\nrest"), (Entries{{"A", "x"}, {"broken\nrest", ""}}));
    // The line named is that of the opening bracket, after two line feeds. Comparing the whole log
    // shows that the good entry gave no warning.
    EXPECT_EQ(log.log, "Warning: Dictionary key without its closing ']': the rest of the file is taken as a key\n "
                       "File: Dictionary.txt, line 3\n");
}

TEST(LocalizationTest, OtherByteOrdersAreRefused)
{
    // The texts contain zero bytes, so their lengths are given; built from the literal alone, a
    // string would end at the first zero.
    for (const std::string& mark :
         {std::string("\xFF\xFE[\0A\0]\0", 8), std::string("\xFE\xFF\0[\0A\0]", 8), std::string("\0\0\xFE\xFF", 4)})
        EXPECT_DEATH(Read(mark), "Unsupported byte order in 'Dictionary.txt'");
}

TEST(LocalizationTest, LoadsThroughTheBundlesAndIgnoresAMissingFile)
{
    QelTest::TempFolder folder;
    folder.Write("Lang/Dictionary.txt", "[Start]Los!\r\n");
    BundleSystem::Instance().MountPlainBundle(folder.Path());
    Localization table;
    // A missing file is no error: the table stays empty and can still load another file.
    table.Load("Lang/Missing.txt");
    EXPECT_TRUE(table.GetEntries().empty());
    table.Load("Lang/Dictionary.txt");
    EXPECT_EQ(table.GetString("Start"), "Los!");
    // Keys are case-sensitive, and an unknown key gives an empty string, the same as an entry with
    // an empty value.
    EXPECT_EQ(table.GetString("start"), "");
}

// Installs a dictionary as the application's for the test's duration.
class DictionaryScope {
public:
    // The new table is loaded in full before it replaces the application's, which is kept for the
    // destructor.
    explicit DictionaryScope(const std::string& text)
    {
        auto table = std::make_unique<Localization>();
        table->LoadFromText(text, "Dictionary.txt");
        m_saved = std::move(Application::Instance().localization);
        Application::Instance().localization = std::move(table);
    }
    // Moving the saved table back also destroys the test's own.
    ~DictionaryScope() { Application::Instance().localization = std::move(m_saved); }

private:
    // Null if the application had no dictionary; restoring it then leaves none again.
    std::unique_ptr<Localization> m_saved;
};

TEST(ExpandTextTest, DollarTextsAreLookedUpAndMissingKeysShowAsGiven)
{
    {
        // The key "$Odd" has a dollar sign of its own, to show how many each function removes.
        DictionaryScope dictionary("[Play]Spielen\n[Empty]\n[$Odd]dollar key\n");
        struct Case {
            const char* text;
            const char* expanded;
            const char16_t* shown;
        } cases[] = {
            {"$Play", "Spielen", u"Spielen"},
            {"Play", "Spielen", u"Play"},   // the whole text is the key; shown texts expand only "$" texts
            {"$Missing", "$Missing", u"Missing"}, // the key shows without its "$"
            {"$Empty", "$Empty", u"Empty"},
            {"$$Odd", "dollar key", u"$Odd"},    // shown texts pass the key on, which loses one more "$"
            {"$", "$", u""},
            {"", "", u""},
        };
        for (const Case& c : cases) {
            // ExpandText drops one "$" for the lookup and returns its input unchanged when the key
            // is missing or its value is empty.
            EXPECT_EQ(ExpandText(c.text), c.expanded) << c.text;
            // ToDisplayText drops one "$" and expands the remainder. "$$Odd" becomes "$Odd", which
            // is looked up as "Odd", isn't found and so shows as "$Odd".
            EXPECT_EQ(ToDisplayText(c.text), c.shown) << c.text;
        }
    }
    // Without a dictionary every text stays as it is.
    auto saved = std::move(Application::Instance().localization);
    // Moving the pointer out left it null, so this runs with no dictionary at all.
    EXPECT_EQ(ExpandText("$Play"), "$Play");
    EXPECT_EQ(ToDisplayText("$Play"), u"Play");
    // The six UTF-8 bytes become four UTF-16 units.
    EXPECT_EQ(ToDisplayText("gr\xC3\xBC\xC3\x9F"), u"grüß");
    // Put back by hand, so that later tests find the application as it was.
    Application::Instance().localization = std::move(saved);
}

} // namespace
} // namespace Qel
