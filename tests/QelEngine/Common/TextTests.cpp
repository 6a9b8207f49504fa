// Text graphics: what they draw and where, the typewriter effect of animated texts on the
// timeline's clock, the text a presenter is handed, and the text graphics' scene-file form.

#include "StandInActors.h"
#include "TempFolder.h"

#include "QelEngine/PyraSources/FontTestSupport.h"

#include "QelEngine/Common/Animator.h"
#include "QelEngine/Common/BundleSystem.h"
#include "QelEngine/Common/ITextArchive.h"
#include "QelEngine/Common/Localization.h"
#include "QelEngine/Common/OTextArchive.h"
#include "QelEngine/Common/RichText.h"
#include "QelEngine/Common/Text.h"
#include "QelEngine/Common/TextPresenter.h"
#include "QelEngine/Common/TextStyle.h"

namespace Qel::Testing {
namespace {

// Glyph rectangles with a width (spaces draw empty ones), as (x, y) of their top-left corners.
std::vector<Vector2> GlyphCorners(const std::vector<RectRecorder::Rect>& rects)
{
    // Spaces leave a record without width in renderer.rects, so this list holds the visible glyphs
    // only. An index into it need not match an index into rects.
    std::vector<Vector2> corners;
    for (const RectRecorder::Rect& rect : rects)
        if (rect.max.x > rect.min.x)
            corners.push_back(rect.min);
    return corners;
}

// The font tests' renderer plus the grid font, found as "Grid" in the font folder.
class TextTest : public FontTest {
protected:
    void SetUp() override
    {
        FontTest::SetUp();
        folder.Write("Fonts/Grid.fnt", GridFontText());
        const Bytes png = WhitePng(64, 64);
        // The iterator pair copies the PNG by length, so zero bytes inside it survive. A
        // conversion from a C string would stop at the first one.
        folder.Write("Fonts/Grid.png", std::string(png.begin(), png.end()));
        BundleSystem::Instance().MountPlainBundle(folder.Path());
    }

    // A member rather than a local of SetUp, so the folder object lives on through the test body,
    // where the fonts are first asked for by name.
    QelTest::TempFolder folder;
};

TEST_F(TextTest, ATextIsWrappedAndAlignedInItsRectangleInItsColour)
{
    // The defaults are read before any setter runs.
    Text text;
    EXPECT_EQ(text.GetTextColor().value, 0xFF0000FFu); // opaque blue by default
    EXPECT_EQ(text.GetFontSize(), 15.0f);
    text.SetFontName("Grid");
    text.SetFontSize(10);
    text.SetText("ab cd");
    // Glyphs advance by 10 at size 10, so "ab cd" does not fit in 25 and breaks at the space into
    // two lines of 20. Centring leaves (25 - 20) / 2 = 2.5 on the left, and a glyph's own left
    // margin of 1 puts the first corner at 3.5 and the next at 13.5.
    text.SetSize(Vector2(25, 40));
    text.SetHAlign(HorizontalAlignment::Center);
    text.SetVAlign(VerticalAlignment::Bottom);
    text.SetLineIndent(2);
    text.SetTextColor(Color(0xFF00FF00u));
    RenderState state;
    // White at about half alpha: modulating by it keeps the text's green and changes only its
    // opacity.
    state.color = Color(0x80FFFFFFu);
    text.Render(state);
    // Two lines of 20, 12 apart (size + indent), the block at the bottom: 40 - 22.
    EXPECT_EQ(GlyphCorners(renderer.rects),
              (std::vector<Vector2>{{3.5f, 18}, {13.5f, 18}, {3.5f, 30}, {13.5f, 30}}));
    // The expected colour comes from the same Modulate call, so this checks that the state's
    // colour is applied to the text's colour, not how the product is rounded.
    EXPECT_EQ(renderer.rects[0].color.value, Color::Modulate(Color(0xFF00FF00u), state.color).value);
    EXPECT_EQ(renderer.rects[0].max - renderer.rects[0].min, Vector2(8, 10));
}

TEST_F(TextTest, AMissingFontDrawsWithTheBuiltInFont)
{
    TextPresenter presenter;
    presenter.SetFontName("Nowhere");
    presenter.SetFontSize(20);
    presenter.SetText("A");
    presenter.Render(RenderState{});
    // Fatal on failure, because the lines below index rects[0].
    ASSERT_EQ(GlyphCorners(renderer.rects).size(), 1u);
    const FontChar& glyph = FontSubsystem::Get().GetDefaultFont().GetChar(u'A');
    // The font's metrics are fractions of the font size: the left margin of the glyph times 20
    // gives its left edge in pixels, and the line is 20 high.
    EXPECT_FLOAT_EQ(renderer.rects[0].min.x, glyph.GetAWidth() * 20);
    EXPECT_FLOAT_EQ(renderer.rects[0].max.y, 20);
    // The texture is what proves the fallback: the glyph came from the default font's page.
    EXPECT_EQ(renderer.rects[0].texture, FontSubsystem::Get().GetDefaultFont().GetTexture());
}

TEST_F(TextTest, APresenterShowsTheTextItIsHandedLocalised)
{
    auto table = std::make_unique<Localization>();
    table->LoadFromText("[Ok]ab", "Dictionary.txt");
    // The localisation table belongs to the application singleton and outlives this test, so it is
    // set aside here and put back at the end. The checks in between are EXPECTs, since a failed
    // ASSERT would return before the restore.
    std::unique_ptr<Localization> saved = std::move(Application::Instance().localization);
    Application::Instance().localization = std::move(table);
    TextPresenter presenter;
    // The files are named Grid, yet the corners expected below are those of the grid font, so font
    // names match whatever their case.
    presenter.SetFontName("grid");
    presenter.SetFontSize(10);
    // The dollar sign marks a key to look up: "$Ok" finds the entry [Ok] in the table and shows
    // "ab".
    presenter.SetText("$Ok");
    EXPECT_EQ(presenter.GetDisplayText(), u"ab");
    presenter.Render(RenderState{});
    EXPECT_EQ(GlyphCorners(renderer.rects), (std::vector<Vector2>{{1, 0}, {11, 0}}));
    Application::Instance().localization = std::move(saved);
}

// A text under a playing parent whose Text is animated through the keys.
struct Typewriter {
    explicit Typewriter(const std::vector<std::pair<int32_t, std::string>>& keys)
    {
        // Member initialisers run before this body, so text already exists when the animator is
        // added to it.
        auto* animator = new TypedAnimator<std::string>;
        // The property's name stands before the @ and the class that has it after.
        animator->SetPropertyPath("Text@Qel::Text");
        for (const auto& [frame, value] : keys)
            animator->GetKeys().AddKey(frame, value, 0);
        text->GetAnimators().Add(animator);
        parent.GetChildren().Add(text);
        parent.Play();
    }
    // The parent's timeline is the clock of the effect: tests move it with Advance and then read
    // what the text displays.
    StandIn::Frame parent;
    Text* text = new Text;
};

TEST_F(TextTest, AGrowingTextIsTypedOutFrameByFrame)
{
    // The second key begins with the first, so the two added characters are typed between them:
    // the length is 3 + 2 x frame / 10, rounded. Frame 2 gives 3.4 and still shows "abc", frame 3
    // gives 3.6 and shows "abcd", and frame 8 gives 4.6 and shows "abcde". Past the last key the
    // full text stays.
    Typewriter growing({{0, "abc"}, {10, "abcde"}});
    std::vector<std::u16string> shown;
    for (int frame = 0; frame <= 12; ++frame) {
        EXPECT_EQ(growing.parent.GetFrame(), frame);
        // Read before the clock moves, so the index in shown is the frame number.
        shown.push_back(growing.text->GetDisplayText());
        growing.parent.Advance(50); // one frame of the 20-a-second timeline
    }
    EXPECT_EQ(shown, (std::vector<std::u16string>{u"abc", u"abc", u"abc", u"abcd", u"abcd", u"abcd", u"abcd", u"abcd",
                                                  u"abcde", u"abcde", u"abcde", u"abcde", u"abcde"}));

    // The next key does not begin with this one: this one shows unchanged until the next.
    Typewriter replaced({{0, "abc"}, {4, "xyz"}});
    for (int frame = 0; frame < 4; ++frame) {
        EXPECT_EQ(replaced.text->GetDisplayText(), u"abc");
        replaced.parent.Advance(50);
    }
    // Four advances have brought the parent to frame 4, the frame of the second key, where the new
    // text appears whole.
    EXPECT_EQ(replaced.text->GetDisplayText(), u"xyz");

    // Without a parent, the Text itself.
    Text alone;
    alone.SetText("plain");
    EXPECT_EQ(alone.GetDisplayText(), u"plain");
}

TEST_F(TextTest, TypingCountsCharactersNotBytes)
{
    // The texts are 2 and 7 bytes long but 1 and 3 characters. Counting bytes would give 2 + 0.5 x
    // 5 = 4.5 at frame 1, rounded to 5, and cut the euro sign after its first byte.
    Typewriter typed({{0, "\xC3\xA9"}, {2, "\xC3\xA9\xD0\xB6\xE2\x82\xAC"}}); // é, then éж€
    std::vector<std::u16string> shown;
    for (int frame = 0; frame <= 2; ++frame, typed.parent.Advance(50))
        shown.push_back(typed.text->GetDisplayText());
    // Halfway: 1 + 0.5 x 2 characters, plus the half that rounds.
    EXPECT_EQ(shown, (std::vector<std::u16string>{u"é", u"éж", u"éж€"}));
}

// Reads one object from scene text, writes it back, and gives the written text.
std::string RoundTrip(const std::string& text)
{
    MemoryStream in(text.data(), int32_t(text.size()), 0);
    ITextArchive reader(in, "round.scene");
    // ReadObject picks the class from the quoted name in the text and returns a bare pointer,
    // which is owned here from then on.
    std::unique_ptr<Object> object(ReadObject(reader));
    MemoryStream out(0, MemoryStream::AutoResize);
    OTextArchive writer(out, 0);
    object->Write(writer);
    // The stream's size marks the end of the written text, so the string is built from pointer and
    // length.
    return std::string(reinterpret_cast<const char*>(out.GetData()), size_t(out.GetSize()));
}

TEST(TextGraphicsFileTest, EveryPropertyWrittenReadsBack)
{
    // The comparison is character for character, so each sample must be just what the writer
    // produces: tabs, five decimals, eight hex digits for colours, and the properties in the order
    // of their class. TextPresenter's order differs from that of Text.
    const std::string texts[] = {
        "\"Qel::Text\" {\n\tFontName \"Kabel_36\"\n\tFontSize 30.00000\n\tLineIndent 2.50000\n"
        "\tText \"$Hello\\nWorld\"\n\tTextColor 0xFFFFFFFF\n\tShadowColor 0x80000000\n\tHAlign 1\n\tVAlign 2\n}\n",
        "\"Qel::TextPresenter\" {\n\tTextColor 0xFF102030\n\tShadowColor 0xFF000001\n\tFontSize 12.00000\n"
        "\tFontName \"VQnt\"\n\tHAlign 2\n\tVAlign 1\n\tLineIndent -1.00000\n}\n",
        "\"Qel::RichText\" {\n\tText \"<b>Bold</b> &lt;plain&gt;\"\n\tHAlign 1\n\tVAlign 1\n\tActors [\n"
        "\t\t\"Qel::TextStyle\" {\n\t\t\tName \"b\"\n\t\t\tBulletPath \"dot.png?000000800800\"\n"
        "\t\t\tBulletSize [ 8.00000 8.00000 ]\n\t\t\tFont \"VQnt_Glow\"\n\t\t\tSize 20.00000\n"
        "\t\t\tSpaceAfter 4.00000\n\t\t\tBold true\n\t\t\tUnderlined true\n\t\t\tDropShadow true\n"
        "\t\t\tTextColor 0xFFFF0000\n\t\t\tShadowColor 0xFF0000FF\n\t\t\tShadowOffset [ 2.00000 3.00000 ]\n"
        "\t\t}\n\t]\n}\n",
    };
    for (const std::string& text : texts)
        EXPECT_EQ(RoundTrip(text), text);
}

TEST(TextGraphicsFileTest, PropertiesRegisterInTheirOrderAndDescribeThemselves)
{
    const auto names = [](const ClassInfo& info) {
        std::vector<PropertyInfo*> properties;
        // With false, the list for TextStyle lacks Name, although the scene form of a style above
        // begins with it.
        info.GetProperties(properties, false);
        std::string joined;
        for (const PropertyInfo* property : properties)
            joined += property->GetName() + " ";
        return joined;
    };
    EXPECT_EQ(names(Text::StaticClassInfo()), "FontName FontSize LineIndent Text TextColor ShadowColor HAlign VAlign ");
    EXPECT_EQ(names(TextStyle::StaticClassInfo()),
              "BulletPath BulletSize Font Size SpaceAfter Bold Underlined DropShadow TextColor ShadowColor "
              "ShadowOffset ");
    EXPECT_EQ(names(RichText::StaticClassInfo()), "Text HAlign VAlign ");
    const std::string& descriptor = Text::StaticClassInfo().GetDescriptor();
    EXPECT_NE(descriptor.find("Name 'Qel::Text'"), std::string::npos);
    EXPECT_LT(descriptor.find("'FontName'"), descriptor.find("'LineIndent'"));
    EXPECT_NE(descriptor.find("{ Name 'Text' IsMultiline true Localizable true }"), std::string::npos);
    EXPECT_NE(descriptor.find("{ Name 'HAlign' Values 'Left,Center,Right' }"), std::string::npos);
    // The alignment animators have their registered names.
    EXPECT_EQ(TypedAnimator<HorizontalAlignment>::StaticClassInfo().GetName(), "Qel::TypedAnimator<HorizontalAlignment>");
    // Scene text names an object's type by such a string, so a changed name would no longer match
    // files that use it. The argument stands without its namespace.
    EXPECT_EQ(TypedAnimator<VerticalAlignment>::StaticClassInfo().GetName(), "Qel::TypedAnimator<VerticalAlignment>");
}

} // namespace
} // namespace Qel::Testing
