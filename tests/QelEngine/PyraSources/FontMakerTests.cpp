// Fonts the font maker renders from the free fonts: read back by the engine with the metrics the
// fonts promise (a monospaced face advances evenly, a proportional face kerns as a text shaper
// would, a glow face lines up with its plain face), made the same byte for byte on every run, never
// on a sheet the engine refuses, and drawn headless glyph pixel for glyph pixel.

#include "FontTestSupport.h"

#include "QelEngine/Common/BundleSystem.h"
#include "QelEngine/Common/ScopedVariable.h"
#include "QelEngine/Common/TempFolder.h"

#include "QelEngine/PyraSources/Common/MemoryTexture.h"

#include <hb.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>

namespace Qel::Testing {
namespace {

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class MadeFontTest : public FontTest {
protected:
    void SetUp() override
    {
        FontTest::SetUp();
        BundleSystem::Instance().MountPlainBundle(QEL_TEST_FONT_DIR);
    }
};

TEST_F(MadeFontTest, AMonospacedFaceAdvancesEveryGlyphAlike)
{
    const Font mono("Mono");
    ASSERT_TRUE(mono.IsLoaded());
    EXPECT_EQ(mono.GetCharacters().GetCount(), 95u + 1u + 64u + 1u);
    const float advance = mono.GetCharAdvance(u'M', 1);
    EXPECT_GT(advance, 0.4f);
    EXPECT_LT(advance, 0.7f);
    for (const auto& entry : mono.GetCharacters()) {
        EXPECT_FLOAT_EQ(entry.item->GetAdvance(), advance) << int(entry.item->GetCharCode());
        EXPECT_EQ(entry.item->GetExtent().y, 1.0f);
    }
    for (char16_t code : {u' ', u'é', u'Ж', u'я', u'█'})
        EXPECT_TRUE(mono.HasChar(code)) << int(code);
    EXPECT_FALSE(mono.HasChar(u'€')); // not asked for
    EXPECT_TRUE(mono.GetPairs().IsEmpty());
    EXPECT_FLOAT_EQ(mono.MeasureText(u"Жé ab", 10).x, advance * 50);
    // Ten characters a line at ten times the advance.
    EXPECT_EQ(mono.GetWrappedTextHeight(u"abcdefghij klmnopqrst", advance * 100 * 10.5f, 100, 0), 200);
}

TEST_F(MadeFontTest, AProportionalFaceKernsItsPairs)
{
    const Font sans("Sans");
    ASSERT_TRUE(sans.IsLoaded());
    EXPECT_FALSE(sans.GetPairs().IsEmpty());
    EXPECT_LT(sans.GetKerning(u'A', u'V'), 0.0f);
    EXPECT_LT(sans.GetKerning(u'T', u'o'), 0.0f);
    EXPECT_EQ(sans.GetKerning(u'o', u'o'), 0.0f);
    EXPECT_LT(sans.MeasureText(u"AV", 40).x, sans.GetCharAdvance(u'A', 40) + sans.GetCharAdvance(u'V', 40));
    EXPECT_GT(sans.GetCharAdvance(u'W', 1), sans.GetCharAdvance(u'i', 1));
    EXPECT_TRUE(sans.HasChar(u'€'));
}

TEST_F(MadeFontTest, AGlowFaceLinesUpWithItsPlainFace)
{
    const Font sans("Sans");
    const Font glow("SansGlow");
    ASSERT_EQ(glow.GetCharacters().GetCount(), sans.GetCharacters().GetCount());
    for (const auto& entry : sans.GetCharacters()) {
        const FontChar& plain = *entry.item;
        const FontChar& halo = glow.GetChar(plain.GetCharCode());
        EXPECT_FLOAT_EQ(halo.GetAdvance(), plain.GetAdvance()) << int(plain.GetCharCode());
        if (plain.GetExtent().x > 0) {
            EXPECT_FLOAT_EQ(halo.GetAWidth(), plain.GetAWidth() - 3 * plain.GetInverseHeight());
            EXPECT_FLOAT_EQ(halo.GetExtent().x, plain.GetExtent().x + 6 * plain.GetInverseHeight());
        }
    }
}

// Runs the font maker; its exit status. What it says goes to errors when asked for.
int RunFontMaker(const std::string& arguments, std::string* errors = nullptr)
{
    QelTest::TempFolder folder;
    const std::string command = std::string("'") + QEL_FONT_MAKER + "' " + arguments + " 2>'" + folder / "errors'";
    const int status = std::system(command.c_str());
    if (errors)
        *errors = folder.Read("errors");
    return WEXITSTATUS(status);
}

// A copy of the free font whose old "kern" table is hidden (renamed in the table directory), as in
// the many fonts that kern only through their GPOS table.
void WriteFontWithoutKernTable(const std::string& path)
{
    std::string font = ReadBytes(std::string(QEL_FONT_SOURCE_DIR) + "/DejaVuSans.ttf");
    ASSERT_GT(font.size(), 12u);
    const size_t tables = size_t(uint8_t(font[4])) << 8 | uint8_t(font[5]);
    bool found = false;
    for (size_t i = 0; i < tables && 12 + 16 * i + 4 <= font.size(); ++i) {
        if (font.compare(12 + 16 * i, 4, "kern") == 0) {
            font.replace(12 + 16 * i, 4, "kerm"); // the directory stays sorted
            found = true;
        }
    }
    ASSERT_TRUE(found) << "the free font has no kern table to hide";
    std::ofstream(path, std::ios::binary) << font;
}

// The kerning a text shaper applies between two characters, in font units: how much the first
// glyph's advance changes when the second follows it.
class Shaper {
public:
    explicit Shaper(const std::string& path)
        : m_blob(hb_blob_create_from_file(path.c_str())), m_face(hb_face_create(m_blob, 0)),
          m_font(hb_font_create(m_face))
    {
    }
    ~Shaper()
    {
        hb_font_destroy(m_font);
        hb_face_destroy(m_face);
        hb_blob_destroy(m_blob);
    }
    Shaper(const Shaper&) = delete;
    Shaper& operator=(const Shaper&) = delete;

    unsigned UnitsPerEm() const { return hb_face_get_upem(m_face); }

    // Nothing when the font lacks either character or joins them into another glyph.
    std::optional<int> Kerning(char32_t left, char32_t right) const
    {
        hb_codepoint_t first = 0;
        hb_codepoint_t second = 0;
        if (!hb_font_get_nominal_glyph(m_font, left, &first) || !hb_font_get_nominal_glyph(m_font, right, &second))
            return std::nullopt;
        hb_buffer_t* buffer = hb_buffer_create();
        const uint32_t text[] = {left, right};
        hb_buffer_add_utf32(buffer, text, 2, 0, 2);
        hb_buffer_guess_segment_properties(buffer);
        const hb_feature_t noLigatures[] = {{HB_TAG('l', 'i', 'g', 'a'), 0, 0, ~0u},
                                            {HB_TAG('c', 'l', 'i', 'g'), 0, 0, ~0u}};
        hb_shape(m_font, buffer, noLigatures, 2);
        unsigned count = 0;
        const hb_glyph_info_t* glyphs = hb_buffer_get_glyph_infos(buffer, &count);
        const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
        std::optional<int> kerning;
        if (count == 2 && glyphs[0].codepoint == first && glyphs[1].codepoint == second)
            kerning = positions[0].x_advance - hb_font_get_glyph_h_advance(m_font, first);
        hb_buffer_destroy(buffer);
        return kerning;
    }

private:
    hb_blob_t* m_blob;
    hb_face_t* m_face;
    hb_font_t* m_font;
};

class MadeFontInFolderTest : public FontTest {
protected:
    void SetUp() override
    {
        FontTest::SetUp();
        BundleSystem::Instance().MountPlainBundle(folder.Path());
    }

    QelTest::TempFolder folder;
};

// The font maker reads GPOS kerning: a font without the old table kerns as many pairs, by what a
// shaper applies (to within the rounding to whole pixels).
TEST_F(MadeFontInFolderTest, AFontThatKernsOnlyThroughGposKernsAsAShaperDoes)
{
    const int pixels = 32;
    ASSERT_NO_FATAL_FAILURE(WriteFontWithoutKernTable(folder / "GposOnly.ttf"));
    ASSERT_EQ(RunFontMaker("--font '" + folder / "GposOnly.ttf' --pixels " + std::to_string(pixels) +
                           " --chars 32-126,160-255,0x410-0x44F --out '" + folder / "GposOnly'"),
              0);
    const Font font("GposOnly");
    ASSERT_TRUE(font.IsLoaded());
    EXPECT_GT(font.GetPairs().GetCount(), 600u);
    const float cell = 1.0f / font.GetChar(u'A').GetInverseHeight();

    const Shaper shaper(folder / "GposOnly.ttf");
    std::vector<char16_t> codes;
    for (char16_t code = 32; code < 127; ++code)
        codes.push_back(code);
    for (char16_t code : {u'é', u'Å', u'Ж', u'Г', u'а', u'у'})
        codes.push_back(code);
    int kerned = 0;
    for (char16_t left : codes)
        for (char16_t right : codes) {
            const std::optional<int> units = shaper.Kerning(left, right);
            ASSERT_TRUE(units.has_value()) << int(left) << " " << int(right);
            const float expected = float(*units) * float(pixels) / float(shaper.UnitsPerEm());
            const float made = font.GetKerning(left, right) * cell;
            EXPECT_NEAR(made, expected, 1.0f) << int(left) << " " << int(right);
            kerned += made != 0.0f;
        }
    EXPECT_GT(kerned, 200);
    EXPECT_LT(font.GetKerning(u'A', u'V'), 0.0f);
    EXPECT_LT(font.GetKerning(u'T', u'é'), 0.0f);
}

// The engine refuses a texture side of 4096 or more: the maker never writes one, and the largest
// sheet it does write loads.
TEST_F(MadeFontInFolderTest, TheLargestSheetItMakesLoads)
{
    const std::string font = std::string("--font '") + QEL_FONT_SOURCE_DIR + "/DejaVuSans.ttf' --chars 32-126,160-255 ";
    std::string errors;
    EXPECT_EQ(RunFontMaker(font + "--pixels 20 --width 4096 --out '" + folder / "Wide'", &errors), 1);
    EXPECT_NE(errors.find("4095"), std::string::npos) << errors;
    EXPECT_EQ(RunFontMaker(font + "--pixels 390 --width 4095 --out '" + folder / "High'", &errors), 1);
    EXPECT_NE(errors.find("4095x4106"), std::string::npos) << errors;
    EXPECT_NE(errors.find("at most 4095 pixels a side"), std::string::npos) << errors;
    EXPECT_FALSE(std::ifstream(folder / "High.png").good());
    EXPECT_FALSE(std::ifstream(folder / "Wide.png").good());

    ASSERT_EQ(RunFontMaker(font + "--pixels 386 --width 4095 --out '" + folder / "Largest'", &errors), 0) << errors;
    const Font largest("Largest");
    ASSERT_TRUE(largest.IsLoaded());
    ASSERT_NE(largest.GetTexture(), nullptr);
    EXPECT_EQ(largest.GetTexture()->GetWidth(), 4095);
    EXPECT_GT(largest.GetTexture()->GetHeight(), 4000);
    EXPECT_LE(largest.GetTexture()->GetHeight(), 4095);
    EXPECT_EQ(largest.GetCharacters().GetCount(), 95u + 96u);
    for (const auto& entry : largest.GetCharacters()) {
        const FontChar& glyph = *entry.item;
        EXPECT_LE(glyph.GetTexPosition().y + glyph.GetTexSize().y, 1.0f) << int(glyph.GetCharCode());
    }
}

TEST(FontMakerTest, MakesTheSameBytesEveryTime)
{
    QelTest::TempFolder folder;
    const std::string options = std::string("--font '") + QEL_FONT_SOURCE_DIR +
                                "/DejaVuSans.ttf' --pixels 32 --chars 32-126,0xE9,0x20AC --out ";
    ASSERT_EQ(RunFontMaker(options + "'" + folder / "one/Sans'"), 0);
    ASSERT_EQ(RunFontMaker(options + "'" + folder / "two/Sans'"), 0);
    for (const char* extension : {".fnt", ".png"}) {
        const std::string made = ReadBytes(MadeFontPath(std::string("Sans") + extension));
        EXPECT_FALSE(made.empty());
        EXPECT_EQ(ReadBytes(folder / "one/Sans" + extension), made) << extension;
        EXPECT_EQ(ReadBytes(folder / "two/Sans" + extension), made) << extension;
    }
}

TEST(FontMakerTest, RefusesWhatItCannotMake)
{
    QelTest::TempFolder folder;
    const std::string font = std::string("--font '") + QEL_FONT_SOURCE_DIR + "/DejaVuSans.ttf' ";
    const std::string out = " --out '" + folder / "x'";
    EXPECT_EQ(RunFontMaker("--font '" + folder / "missing.ttf' --pixels 20" + out), 1);
    EXPECT_EQ(RunFontMaker(font + "--pixels 0" + out), 1);
    EXPECT_EQ(RunFontMaker(font + "--pixels 20 --chars 70000" + out), 1);  // codes are 16 bits
    EXPECT_EQ(RunFontMaker(font + "--pixels 20 --chars 0x2FFFF-3" + out), 1);
    EXPECT_EQ(RunFontMaker(font + "--pixels 20 --chars 0xE000" + out), 1); // nothing the font has
    EXPECT_EQ(RunFontMaker(font + "--pixels 900 --width 64" + out), 1);   // a glyph wider than the sheet
    EXPECT_EQ(RunFontMaker(font + "--pixels 20 --colour red" + out), 1);
    EXPECT_FALSE(std::ifstream(folder / "x.fnt").good());
}

// The real device: what the glyph sheet holds is what reaches the screen.
class GlyphPixelGlTest : public ::testing::Test {
protected:
    static constexpr int Width = 96;
    static constexpr int Height = 64;

    // Back buffers without alpha for these tests; put back after each.
    QelTest::ScopedVariable backBufferAlpha{"BackBufferAlpha", 0};

    void SetUp() override
    {
        renderer.Initialize();
        context = renderer.CreateRenderContext(&host, false);
        renderer.SetRenderContext(context);
        RendererSubsystem::Set(&renderer);
        BundleSystem::Instance().MountPlainBundle(QEL_TEST_FONT_DIR);
    }

    void TearDown() override
    {
        RendererSubsystem::Set(nullptr);
        renderer.DestroyAllRenderContexts();
    }

    RenderWindowScope window{Width, Height};
    FrameHost host{Width, Height};
    DX8Renderer renderer;
    RenderContext* context = nullptr;
};

TEST_F(GlyphPixelGlTest, GlyphsDrawnAtTheirCellHeightCopyTheSheet)
{
    std::vector<uint32_t> frame;
    {
        const Font mono("Mono");
        MemoryTexture sheet;
        sheet.LoadFromFile("Mono.png");
        const float cell = 1.0f / mono.GetChar(u'H').GetInverseHeight(); // pixels: one texel a pixel
        const Vector2 pen(3, 5);
        renderer.BeginRenderFrame();
        renderer.ClearScreen(0xFF000000u);
        renderer.SetProjection2d(Vector2(0, 0), Vector2(float(Width), float(Height)));
        renderer.EnableAlphaBlending(true);
        renderer.SetBlendFactors(BlendSrcAlpha, BlendInvSrcAlpha);
        renderer.DrawTextLine(pen, u"Hж", mono, Color(0xFFFFFFFFu), cell, 0.0f);
        renderer.EndRenderFrame();
        renderer.SetCurrentTexture(nullptr, 0);
        frame = host.frames.back();

        // Each glyph's cell, texel for texel: white text over black shows the coverage as grey.
        float x = pen.x;
        int lit = 0;
        for (char16_t code : {u'H', u'ж'}) {
            const FontChar& glyph = mono.GetChar(code);
            const int left = int(x + glyph.GetAWidth() * cell + 0.5f);
            const int texX = int(glyph.GetTexPosition().x * float(sheet.GetWidth()) + 0.5f);
            const int texY = int(glyph.GetTexPosition().y * float(sheet.GetHeight()) + 0.5f);
            const int columns = int(glyph.GetExtent().x * cell + 0.5f);
            for (int row = 0; row < int(cell); ++row)
                for (int column = 0; column < columns; ++column) {
                    const int coverage = sheet.GetPixel(texX + column, texY + row).GetAlpha();
                    const uint32_t expected = 0xFF000000u | uint32_t(coverage) * 0x010101u;
                    const uint32_t drawn = 0xFF000000u | frame[size_t((int(pen.y) + row) * Width + left + column)];
                    EXPECT_TRUE(Near(drawn, expected, 2)) << int(code) << " at " << column << "," << row;
                    lit += coverage > 128;
                }
            x += glyph.GetAdvance() * cell;
        }
        EXPECT_GT(lit, 100); // the glyphs are really there
    }
    // Nothing is drawn outside the line.
    for (int y = 0; y < Height; ++y)
        EXPECT_EQ(frame[size_t(y * Width + Width - 1)] & 0xFFFFFFu, 0u);
    for (int x = 0; x < Width; ++x)
        EXPECT_EQ(frame[size_t((Height - 1) * Width + x)] & 0xFFFFFFu, 0u);
}

} // namespace
} // namespace Qel::Testing
