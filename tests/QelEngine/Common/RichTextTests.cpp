// Rich text: the mark-up parser with each of its errors, and the layout as the renderer is asked
// to draw it (pieces, wrapping, line heights, alignment, styles, shadows, bold, bullets).

#include "TempFolder.h"

#include "QelEngine/PyraSources/FontTestSupport.h"

#include "QelEngine/Common/BundleSystem.h"
#include "QelEngine/Common/RichText.h"
#include "QelEngine/Common/TextStyle.h"

#include "QelEngine/PyraSources/Common/ManagedTexture.h"
#include "QelEngine/PyraSources/Common/TextureManager.h"

namespace Qel::Testing {
namespace {

// The runs as "style:text" with the style's tag name ("" for the base style).
std::vector<std::string> Runs(const RichTextParser& parser)
{
    std::vector<std::string> runs;
    for (const RichTextParser::Run& run : parser.GetRuns())
        runs.push_back((run.style < 0 ? std::string() : parser.GetTagNames()[size_t(run.style)]) + ":" +
                       Utf16ToUtf8(run.text));
    return runs;
}

TEST(RichTextParserTest, TagsMakeRunsInTheirStyles)
{
    struct Case {
        const char16_t* markup;
        std::vector<std::string> runs;
    } cases[] = {
        {u"plain", {":plain"}},
        {u"a &lt;b&gt; c", {":a <b> c"}},                     // escaped brackets are text
        {u"&lt;gt;", {":<gt;"}},                               // "&lt;" goes first
        {u"<h>Title</h> body", {"h:Title", ": body"}},
        {u"<h>a<e>b</e>c</h>", {"h:a", "e:b", "h:c"}},
        {u"<dot/>word", {"dot:", ":word"}},                    // an empty run in the tag's style
        {u"<h><dot/>x</h>", {"dot:", "h:x"}},
        {u"<>x</>", {":x"}},                                   // an empty name is the base style
        {u"<Ł>x</Ł><A>y</A>", {"Ł:x", "A:y"}},                 // names compare as text, not by low bytes
        {u"<h></h>", {}},
        {u"", {}},
    };
    for (const Case& c : cases) {
        RichTextParser parser;
        EXPECT_TRUE(parser.Parse(c.markup)) << Utf16ToUtf8(c.markup) << ": " << Utf16ToUtf8(parser.GetError());
        EXPECT_EQ(Runs(parser), c.runs) << Utf16ToUtf8(c.markup);
    }
    RichTextParser parser;
    ASSERT_TRUE(parser.Parse(u"<a>1</a><b>2</b><a>3</a>"));
    EXPECT_EQ(parser.GetTagNames(), (std::vector<std::string>{"a", "b"})); // in order of first use
}

TEST(RichTextParserTest, EveryErrorHasItsMessageAndLine)
{
    struct Case {
        const char16_t* markup;
        const char16_t* error;
        int line;
    } cases[] = {
        {u"x > y", u"Unexpected '&gt;'", 1},
        {u"<a/b>x</a/b>", u"Unexpected '/'", 1},
        {u"</a/>", u"Unexpected '/'", 1},
        {u"<a/", u"Unexpected '/'", 1},
        {u"x\n<h", u"Unclosed tag", 2},
        {u"<", u"Unclosed tag", 1},
        {u"</h>", u"Unexpected closing tag '&lt;/h&gt;'", 1},
        {u"<h>x</e>", u"Unexpected closing tag '&lt;/e&gt;'", 1},
        {u"<h>\nx\n", u"Unclosed tag '&lt;h&gt;'", 3},
        {u"<h><e>x</e>", u"Unclosed tag '&lt;h&gt;'", 1},
        {u"<<a>x", u"Unclosed tag '&lt;&lt;a&gt;'", 1}, // names are escaped too
    };
    for (const Case& c : cases) {
        RichTextParser parser;
        EXPECT_FALSE(parser.Parse(c.markup)) << Utf16ToUtf8(c.markup);
        EXPECT_EQ(parser.GetError(), c.error) << Utf16ToUtf8(c.markup);
        EXPECT_EQ(parser.GetErrorLine(), c.line) << Utf16ToUtf8(c.markup);
        // The message parses as plain text, so it can be shown.
        RichTextParser shown;
        EXPECT_TRUE(shown.Parse(u"ERROR: " + parser.GetError()));
    }
}

// A rich text of the grid font (letters 10 wide at size 10, spaces 5) with its base style.
class RichTextTest : public FontTest {
protected:
    void SetUp() override
    {
        FontTest::SetUp();
        folder.Write("Fonts/Grid.fnt", GridFontText());
        const Bytes png = WhitePng(64, 64);
        folder.Write("Fonts/Grid.png", std::string(png.begin(), png.end()));
        folder.Write("bullet.png", std::string(png.begin(), png.end()));
        BundleSystem::Instance().MountPlainBundle(folder.Path());
        rich.SetSize(Vector2(100, 100));
        AddStyle("Base", 10);
    }

    TextStyle* AddStyle(const std::string& name, float size)
    {
        auto* style = new TextStyle;
        style->SetName(name);
        style->SetFont("Grid");
        style->SetSize(size);
        rich.GetChildren().Add(style);
        return style;
    }

    // Top-left corners of the glyphs drawn (spaces draw nothing visible).
    std::vector<Vector2> Draw(const std::string& markup, float width = 100, float height = 100)
    {
        rich.SetText(markup);
        rich.SetSize(Vector2(width, height));
        renderer.rects.clear();
        rich.Render(RenderState{});
        std::vector<Vector2> corners;
        for (const RectRecorder::Rect& rect : renderer.rects)
            if (rect.max.x > rect.min.x)
                corners.push_back(rect.min);
        return corners;
    }

    RichText rich;
    QelTest::TempFolder folder;
};

TEST_F(RichTextTest, WordsFlowIntoLinesThatBreakBeforeTheWordThatOverflows)
{
    struct Case {
        const char* what;
        const char* markup;
        float width;
        std::vector<Vector2> glyphs;
    } cases[] = {
        {"one line", "ab cd", 100, {{1, 0}, {11, 0}, {26, 0}, {36, 0}}},
        {"wrapped", "ab cd ef", 55, {{1, 0}, {11, 0}, {26, 0}, {36, 0}, {1, 10}, {11, 10}}},
        {"the space that would start a line is dropped", "ab cd", 22, {{1, 0}, {11, 0}, {1, 10}, {11, 10}}},
        {"a newline starts a line even when all fits", "ab\ncd", 100, {{1, 0}, {11, 0}, {1, 10}, {11, 10}}},
        {"a carriage return is a piece of its own", "ab\r\ncd", 100, {{1, 0}, {11, 0}, {1, 10}, {11, 10}}},
        {"a word wider than the line overflows it", "abcdef gh", 30,
         {{1, 0}, {11, 0}, {21, 0}, {31, 0}, {41, 0}, {51, 0}, {1, 10}, {11, 10}}},
        {"kerning inside a word", "AVo", 100, {{1, 0}, {9, 0}, {17, 0}}},
        {"no width: one word a line", "ab cd", -5, {{1, 0}, {11, 0}, {1, 10}, {11, 10}}},
        {"escaped brackets in the base style", "a&lt;b", 100, {{1, 0}, {11, 0}}}, // no '<' glyph
    };
    for (const Case& c : cases)
        EXPECT_EQ(Draw(c.markup, c.width), c.glyphs) << c.what;
}

TEST_F(RichTextTest, LinesAlignAndTheBlockSitsInItsRectangle)
{
    rich.SetHAlign(HorizontalAlignment::Right);
    EXPECT_EQ(Draw("ab", 50, 30), (std::vector<Vector2>{{31, 0}, {41, 0}}));
    rich.SetHAlign(HorizontalAlignment::Center);
    rich.SetVAlign(VerticalAlignment::Center);
    EXPECT_EQ(Draw("ab", 50, 30), (std::vector<Vector2>{{16, 10}, {26, 10}}));
    // Both lines count in the height that is centred.
    rich.SetHAlign(HorizontalAlignment::Left);
    EXPECT_EQ(Draw("ab cd", 22, 40), (std::vector<Vector2>{{1, 10}, {11, 10}, {1, 20}, {11, 20}}));
    rich.SetVAlign(VerticalAlignment::Bottom);
    EXPECT_EQ(Draw("ab\ncd", 100, 40), (std::vector<Vector2>{{1, 20}, {11, 20}, {1, 30}, {11, 30}}));
}

TEST_F(RichTextTest, StylesSetSizeColourShadowBoldnessAndLineSpacing)
{
    TextStyle* big = AddStyle("big", 20);
    big->SetSpaceAfter(4);
    big->SetTextColor(Color(0xFFFF0000u));
    big->SetShadowColor(Color(0xFF0000FFu));
    big->SetDropShadow(true);
    big->SetShadowOffset(Vector2(2, 3));
    big->SetBold(true);
    // The line is 20 + 4 high; each piece is centred in it.
    EXPECT_EQ(Draw("<big>A</big>b"), (std::vector<Vector2>{{4, 5}, {4, 5}, {2, 2}, {2, 2}, {21, 7}}));
    const std::vector<RectRecorder::Rect>& rects = renderer.rects;
    EXPECT_EQ(rects[0].color.value, 0xFF0000FFu); // shadow passes first, twice when bold
    EXPECT_EQ(rects[2].color.value, 0xFFFF0000u);
    EXPECT_EQ(rects[4].color.value, 0xFFFFFFFFu); // the base style's default colour
    EXPECT_EQ(rects[2].max - rects[2].min, Vector2(16, 20));

    // The state's colour tints every pass.
    renderer.rects.clear();
    RenderState faded;
    faded.color = Color(0x80FFFFFFu);
    rich.Render(faded);
    EXPECT_EQ(renderer.rects[0].color.value, Color::Modulate(Color(0xFF0000FFu), faded.color).value);
    EXPECT_EQ(renderer.rects.back().color.value, 0x80FFFFFFu);

    // Underlined changes nothing.
    const std::vector<Vector2> before = Draw("<big>A</big>b");
    big->SetUnderlined(true);
    EXPECT_EQ(Draw("<big>A</big>b"), before);
}

TEST_F(RichTextTest, BulletsComeBeforeEachRunOfTheirStyle)
{
    TextStyle* item = AddStyle("li", 10);
    item->SetBulletSize(Vector2(6, 8));
    // Without an image the bullet keeps its room and draws nothing.
    EXPECT_EQ(Draw("<li/>ab"), (std::vector<Vector2>{{7, 0}, {17, 0}}));

    item->SetBulletPath("bullet.png?400400800800");
    item->AcquireResources();
    ASSERT_NE(item->GetBulletTexture(), nullptr);
    EXPECT_EQ(Draw("<li/>ab"), (std::vector<Vector2>{{0, 1}, {7, 0}, {17, 0}}));
    const RectRecorder::Rect& bullet = renderer.rects[0];
    EXPECT_EQ(bullet.texture, item->GetBulletTexture());
    EXPECT_EQ(bullet.max, Vector2(6, 9));
    EXPECT_EQ(bullet.texMin, Vector2(0.5f, 0.5f));
    EXPECT_EQ(bullet.texMax, Vector2(1, 1));
    // A taller bullet makes its line taller: 2 + 12 high, the text centred in it.
    item->SetBulletSize(Vector2(6, 12));
    item->SetSpaceAfter(2);
    EXPECT_EQ(Draw("<li>ab</li> c"), (std::vector<Vector2>{{0, 1}, {7, 2}, {17, 2}, {32, 2}}));
    item->ReleaseResources();
    EXPECT_EQ(item->GetBulletTexture(), nullptr);
    TextureManager::Instance().UnloadUnreferenced(100); // its device texture belongs to this test's device
}

TEST_F(RichTextTest, TagsWithoutStylesDrawInTheDefaultStyle)
{
    Draw("<x>A</x>");
    // The default style: the default font at 15, white.
    ASSERT_FALSE(renderer.rects.empty());
    EXPECT_EQ(renderer.rects[0].max.y - renderer.rects[0].min.y, 15);
    EXPECT_EQ(renderer.rects[0].texture, FontSubsystem::Get().GetDefaultFont().GetTexture());
    EXPECT_EQ(renderer.rects[0].color.value, 0xFFFFFFFFu);
}

TEST_F(RichTextTest, BadMarkupShowsTheErrorInsteadWithAWarning)
{
    LogRecorder log;
    rich.SetName("Intro");
    Draw("fine\n</x>");
    ASSERT_NE(rich.GetParser(), nullptr);
    EXPECT_EQ(Runs(*rich.GetParser()), (std::vector<std::string>{":ERROR: Unexpected closing tag '</x>'"}));
    EXPECT_EQ(log.log, "Warning: Mark-up error in the rich text 'Intro': Unexpected closing tag '</x>'\n"
                       " Line 2 of its text\n");
    EXPECT_FALSE(renderer.rects.empty());

    // The error is parsed once; a new text is parsed again.
    log.log.clear();
    rich.Render(RenderState{});
    EXPECT_TRUE(log.log.empty());
    Draw("ok");
    EXPECT_EQ(Runs(*rich.GetParser()), (std::vector<std::string>{":ok"}));
}

} // namespace
} // namespace Qel::Testing
