// Fonts: metrics converted from font files, glyph lookup, kerning, measuring, line breaking and
// wrapped heights; the font system's loading, caching and fall-backs; bad font files refused with
// messages naming the file and line.

#include "FontTestSupport.h"

#include "QelEngine/Common/BundleSystem.h"
#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/StringUtils.h"
#include "QelEngine/Common/TempFolder.h"

#include <cmath>
#include <limits>

namespace Qel::Testing {
namespace {

constexpr float Nan = std::numeric_limits<float>::quiet_NaN();

TEST_F(FontTest, GlyphMetricsAreConvertedAgainstTheTexture)
{
    // A 64 x 32 sheet. 'A' sits at (16, 8), 8 x 16 pixels, 2 before and 4 after.
    const std::unique_ptr<Font> font =
        MakeFont(FontText(GlyphText('A', 16, 8, 8, 16, 2, 4) + GlyphText('V', 0, 0, 10, 20, 0, 0) +
                              GlyphText('B', 0, 0, 4, 10, 0, 0) + GlyphText('B', 0, 0, 12, 20, 0, 0) +
                              GlyphText(0x416, 0, 0, 10, 10, 0, 0) + GlyphText(0xFFFF, 0, 0, 10, 10, 0, 0),
                          PairText('A', 'V', -4) + PairText('A', 'B', 2)),
                 64, 32);
    const FontChar& a = font->GetChar(u'A');
    EXPECT_EQ(a.GetCharCode(), u'A');
    EXPECT_EQ(a.GetIndex(), 0);
    EXPECT_EQ(a.GetTexPosition(), Vector2(0.25f, 0.25f));
    EXPECT_EQ(a.GetTexSize(), Vector2(0.125f, 0.5f));
    EXPECT_EQ(a.GetExtent(), Vector2(0.5f, 1.0f));
    EXPECT_EQ(a.GetACWidths(), Vector2(0.125f, 0.25f));
    EXPECT_FLOAT_EQ(a.GetInverseHeight(), 1.0f / 16.0f);
    EXPECT_FLOAT_EQ(font->GetCharAdvance(u'A', 16), 14); // 2 + 8 + 4 pixels at the cell's height

    // Kerning is converted with the right-hand glyph's height: -4 / 20.
    EXPECT_FLOAT_EQ(font->GetKerning(u'A', u'V'), -0.2f);
    EXPECT_EQ(font->GetKerning(u'V', u'A'), 0.0f);
    EXPECT_EQ(font->GetKerning(u'x', u'V'), 0.0f); // no glyph on the left
    EXPECT_EQ(font->GetKerning(u'A', u'x'), 0.0f);
    // A later glyph of the same code replaces the earlier one in lookups, but a pair is converted
    // with the first glyph of its right-hand code: 2 / 10.
    EXPECT_FLOAT_EQ(font->GetChar(u'B').GetExtent().x, 0.6f);
    EXPECT_FLOAT_EQ(font->GetKerning(u'A', u'B'), 0.2f);

    // Codes of every page, and codes without a glyph.
    EXPECT_TRUE(font->HasChar(0x416));
    EXPECT_TRUE(font->HasChar(0xFFFF));
    EXPECT_FALSE(font->HasChar(0x417));
    EXPECT_FALSE(font->HasChar(0));
    const FontChar& none = font->GetChar(u'z');
    EXPECT_EQ(none.GetCharCode(), 0);
    EXPECT_EQ(none.GetIndex(), -1);
    EXPECT_EQ(none.GetAdvance(), 0.0f);
    EXPECT_EQ(none.GetExtent(), Vector2());

    // Measuring adds kerning from the second character on; a newline measures like any other
    // character (here: nothing, as the font has no glyph for it).
    EXPECT_EQ(font->MeasureText(u"AV", 10), Vector2(8.75f + 5.0f - 2.0f, 10));
    EXPECT_EQ(font->MeasureText(u"A\nA", 10).x, 17.5f);
    EXPECT_EQ(font->MeasureText(u"", 10), Vector2(0, 10));
}

TEST_F(FontTest, GlyphsAndPairsThatCannotBeUsedAreDroppedWithTheirFileAndLine)
{
    LogRecorder log;
    const std::unique_ptr<Font> font =
        MakeFont(FontText(GlyphText('A', 0, 0, 8, 10, 1, 1) + GlyphText('C', 0, 0, 8, 0, 1, 1) +
                              "\t\t\"Qel::FontCharPair\" {\n\t\t}\n" + GlyphText('D', 0, 0, 8, -3, 1, 1) +
                              GlyphText('E', 0, 0, 8, 10, 1, 1),
                          PairText('A', 'Z', -1) + PairText('Y', 'A', -1) + PairText('A', 'E', -5) +
                              "\t\t\"Qel::FontChar\" {\n\t\t}\n"),
                 64, 64, "bad.fnt");
    EXPECT_TRUE(font->HasChar('A'));
    EXPECT_TRUE(font->HasChar('E'));
    EXPECT_FALSE(font->HasChar('C')); // height 0: nothing to divide by
    EXPECT_FALSE(font->HasChar('D'));
    EXPECT_EQ(font->GetCharacters().GetCount(), 2u);
    EXPECT_EQ(font->GetPairs().GetCount(), 1u);
    EXPECT_FLOAT_EQ(font->GetKerning('A', 'E'), -0.5f);
    EXPECT_NE(log.log.find("Warning: Dropped glyph 67: its cell has no height or holds a number out of range\n "
                           "File: bad.fnt, line 14\n"),
              std::string::npos)
        << log.log;
    EXPECT_NE(log.log.find("Dropped glyph 68"), std::string::npos);
    EXPECT_NE(log.log.find("Dropped an object of class Qel::FontCharPair from Characters: not a glyph\n File: bad.fnt"),
              std::string::npos);
    EXPECT_NE(log.log.find("Dropped kerning pair 65, 90: the font has no glyph 90\n File: bad.fnt, line"),
              std::string::npos);
    EXPECT_NE(log.log.find("Dropped kerning pair 89, 65: the font has no glyph 89"), std::string::npos);
    EXPECT_NE(log.log.find("Dropped an object of class Qel::FontChar from Pairs: not a kerning pair"),
              std::string::npos);
}

TEST_F(FontTest, GlyphsAndPairsInsertedByCodeAreCheckedAlike)
{
    LogRecorder log;
    const std::unique_ptr<Font> font = MakeFont(FontText(GlyphText('A', 0, 0, 8, 10, 1, 1)));
    // Glyphs inserted by code go through the same check.
    auto* flat = new FontChar;
    flat->SetCharCode('Q');
    font->GetCharacters().Add(flat);
    font->BuildTables();
    EXPECT_FALSE(font->HasChar('Q'));
    EXPECT_TRUE(font->HasChar('A'));
    auto* stray = new FontCharPair;
    stray->SetCharCodeL('A');
    stray->SetCharCodeR('Q');
    font->GetPairs().Add(stray);
    EXPECT_FALSE(stray->IsResolved());
    EXPECT_NE(log.log.find("Invalid character code: 81"), std::string::npos);
}

TEST_F(FontTest, AFileHoldingAnotherClassIsRefusedNamingTheFileAndLine)
{
    EXPECT_DEATH(MakeFont(GlyphText('A', 0, 0, 8, 10, 1, 1), 64, 64, "glyph.fnt"),
                 "Not a font: the file holds an object of class Qel::FontChar\n File: glyph.fnt, line 1");
    EXPECT_DEATH(MakeFont("\"Qel::Font\" {\n\tCharacters [\n\t\t\"Qel::FontChar\" {\n\t\t\tCharCode x\n", 64, 64,
                          "broken.fnt"),
                 "line 4");
}

// Lines of the text wrapped to the width, through FindLineBreak and SkipLineBreak, as UTF-8.
std::vector<std::string> Wrap(const Font& font, const std::string& text, float width, float size)
{
    const WideString wide = Utf8ToUtf16(text);
    std::vector<std::string> lines;
    for (int start = 0, guard = 0; start != Font::EndOfText && guard < 1000; ++guard) {
        const int end = font.FindLineBreak(start, width, wide, size);
        EXPECT_GE(end, start);
        lines.push_back(Utf16ToUtf8(std::u16string_view(wide).substr(size_t(start), size_t(end - start))));
        const int next = font.SkipLineBreak(end, wide);
        EXPECT_TRUE(next == Font::EndOfText || next > start) << "no progress at " << start;
        start = next;
    }
    return lines;
}

TEST_F(FontTest, LinesBreakAtSpacesAndNewlinesAndAlwaysMakeProgress)
{
    // Letters advance 10 at size 10, the space 5, 'W' 20.
    const std::unique_ptr<Font> font = MakeFont(GridFontText());
    struct Case {
        const char* text;
        float width;
        std::vector<std::string> lines;
    } cases[] = {
        {"abc def", 100, {"abc def"}},
        {"abc", 30, {"abc"}},                      // fits exactly: one line
        {"ab cd", 20, {"ab", "cd"}},               // the first word fits exactly
        {"ab cd ef", 55, {"ab cd", "ef"}},         // breaks at the last space that fits
        {"abcdef", 35, {"abc", "def"}},            // a long word is cut before the overflowing letter
        {"Wa", 15, {"W", "a"}},                    // one character wider than the width is a line
        {"ab", 0, {"a", "b"}},                     // zero width: one character per line
        {"ab", -5, {"a", "b"}},                    // negative width too
        {"ab", Nan, {"a", "b"}},
        {"\nab", 0, {"", "a", "b"}},               // a leading newline makes an empty line
        {"\nab", 100, {"", "ab"}},
        {"ab\ncd", 100, {"ab", "cd"}},             // a newline breaks even when all fits
        {"ab\n\ncd", 100, {"ab", "", "cd"}},
        {"\n\n", 100, {"", ""}},
        {"ab\n", 100, {"ab"}},                     // a final newline starts no line
        {" ab cd", 25, {" ab", "cd"}},             // a space at index 0 is no break point
        {"ab   cd", 25, {"ab ", "cd"}},            // the line ends before the last space that fits
        {"жжж ééé €", 45, {"жжж", "ééé €"}},       // multi-byte characters are one character each
        {"€€€€", 25, {"€€", "€€"}},
        {"a\r\nb", 100, {"a\r", "b"}},             // a carriage return is an ordinary character
        {"", 100, {""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Wrap(*font, c.text, c.width, 10), c.lines) << "'" << c.text << "' in " << c.width;
}

TEST_F(FontTest, WrappedHeightsCountEveryLine)
{
    const std::unique_ptr<Font> font = MakeFont(GridFontText());
    struct Case {
        const char16_t* text;
        float width;
        float height;
    } cases[] = {
        {u"", 100, 0},
        {u"ab", 100, 10},
        {u"ab\ncd", 100, 10 * 2 + 3},       // two short words separated by a newline
        {u"ab cd ef", 20, 10 * 3 + 3 * 2},
        {u"abc", 0, 10 * 3 + 3 * 2},
        {u"\nab", -1, 10 * 3 + 3 * 2},
        {u"ab\n", 100, 10},
    };
    for (const Case& c : cases)
        EXPECT_EQ(font->GetWrappedTextHeight(c.text, c.width, 10, 3), c.height) << c.width;
    // The font system's form uses no spacing, and the default font for null.
    EXPECT_EQ(FontSubsystem::Get().GetWrappedTextHeight(u"ab\ncd", 100, font.get(), 10), 20);
    EXPECT_EQ(FontSubsystem::Get().MeasureText(u"ab", font.get(), 10), Vector2(20, 10));
    const Font& builtIn = FontSubsystem::Get().GetDefaultFont();
    EXPECT_EQ(FontSubsystem::Get().MeasureText(u"ab", nullptr, 10), builtIn.MeasureText(u"ab", 10));
}

TEST_F(FontTest, KerningCountsInLineBreaks)
{
    // "AVo" is 30 wide without kerning, 26 with it.
    const std::unique_ptr<Font> font = MakeFont(GridFontText());
    EXPECT_FLOAT_EQ(font->MeasureText(u"AVo", 10).x, 26);
    EXPECT_EQ(font->FindLineBreak(0, 26, u"AVo", 10), 3);
    EXPECT_EQ(font->FindLineBreak(0, 25.9f, u"AVo", 10), 2);
}

class FontSystemTest : public FontTest {
protected:
    void SetUp() override
    {
        FontTest::SetUp();
        BundleSystem::Instance().MountPlainBundle(folder.Path());
    }

    void WriteFont(const std::string& name, const std::string& text, bool withImage = true)
    {
        folder.Write("Fonts/" + name + ".fnt", text);
        if (withImage) {
            const Bytes png = WhitePng(32, 32);
            folder.Write("Fonts/" + name + ".png", std::string(png.begin(), png.end()));
        }
    }

    QelTest::TempFolder folder;
};

TEST_F(FontSystemTest, FontsLoadOnceByNameWhateverTheirCase)
{
    WriteFont("Grid", GridFontText());
    FontSystem& fonts = FontSubsystem::Get();
    EXPECT_EQ(fonts.GetFontFolder(), "Fonts/");
    Font* grid = fonts.LoadFont("Grid");
    ASSERT_NE(grid, nullptr);
    EXPECT_TRUE(grid->IsLoaded());
    EXPECT_EQ(fonts.LoadFont("GRID"), grid);
    EXPECT_EQ(&fonts.GetFont("grid"), grid);
    EXPECT_FLOAT_EQ(grid->GetCharAdvance('W', 10), 20);
    // The texture is the image beside the font file.
    ASSERT_NE(grid->GetTexture(), nullptr);
    EXPECT_EQ(grid->GetTexture()->GetWidth(), 32);
}

TEST_F(FontSystemTest, MissingFontsFallBackToTheDefaultThenToTheBuiltInFont)
{
    FontSystem& fonts = FontSubsystem::Get();
    Font& builtIn = *fonts.LoadFont(FontSystem::SystemFontName);
    EXPECT_EQ(fonts.LoadFont("Nowhere"), nullptr);
    EXPECT_EQ(&fonts.GetFont("Nowhere"), &builtIn);
    EXPECT_EQ(&fonts.GetFont(""), &builtIn);
    EXPECT_EQ(&fonts.GetDefaultFont(), &builtIn);

    // A font file without its image is not used, and said so once.
    LogRecorder log;
    WriteFont("Bare", GridFontText(), false);
    EXPECT_EQ(fonts.LoadFont("Bare"), nullptr);
    EXPECT_EQ(&fonts.GetFont("Bare"), &builtIn);
    EXPECT_EQ(log.log, "Warning: Font 'Bare' has no image beside Fonts/Bare.fnt; it is not used\n");

    // A later file is found on the next request.
    WriteFont("Late", GridFontText());
    EXPECT_NE(&fonts.GetFont("Late"), &builtIn);
}

TEST_F(FontSystemTest, AFontNamedDefaultIsTheDefault)
{
    WriteFont("Default", GridFontText());
    FontSystem& fonts = FontSubsystem::Get();
    Font& preferred = fonts.GetDefaultFont();
    EXPECT_EQ(&preferred, fonts.LoadFont("default"));
    EXPECT_EQ(&fonts.GetFont("Nowhere"), &preferred);
}

TEST_F(FontSystemTest, TheBuiltInFontCarriesLatinAndCyrillicGlyphs)
{
    Font& builtIn = *FontSubsystem::Get().LoadFont(FontSystem::SystemFontName);
    for (char16_t code : {u' ', u'A', u'z', u'~', u'é', u'ß', u'Ж', u'я', u'€', u'…'})
        EXPECT_TRUE(builtIn.HasChar(code)) << int(code);
    EXPECT_FALSE(builtIn.HasChar(u'\n'));
    // Every cell is as high as the text is drawn, and a line is as wide as its glyphs' advances.
    for (const auto& entry : builtIn.GetCharacters())
        EXPECT_EQ(entry.item->GetExtent().y, 1.0f);
    EXPECT_GT(builtIn.MeasureText(u"Hello", 20).x, 40.0f);
    EXPECT_LT(builtIn.GetKerning(u'A', u'V'), 0.0f);
}

TEST_F(FontSystemTest, UnloadingForgetsEveryFontAndTheDefaultNeedsTheBuiltInFont)
{
    FontSystem& fonts = FontSubsystem::Get();
    fonts.GetDefaultFont();
    fonts.UnloadAll();
    EXPECT_EQ(fonts.LoadFont(FontSystem::SystemFontName), nullptr);
    EXPECT_DEATH(fonts.GetDefaultFont(), "There is no built-in font");
    fonts.LoadSystemFont();
}

} // namespace
} // namespace Qel::Testing
