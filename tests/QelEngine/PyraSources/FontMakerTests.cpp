// Fonts the font maker renders from the free fonts: read back by the engine with the metrics the
// fonts promise (a monospaced face advances evenly, a proportional face kerns, a glow face lines
// up with its plain face), made the same byte for byte on every run, and drawn headless glyph
// pixel for glyph pixel.

#include "FontTestSupport.h"

#include "QelEngine/Common/BundleSystem.h"
#include "QelEngine/Common/ScopedVariable.h"
#include "QelEngine/Common/TempFolder.h"

#include "QelEngine/PyraSources/Common/MemoryTexture.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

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

// Runs the font maker; its exit status.
int RunFontMaker(const std::string& arguments)
{
    const std::string command = std::string("'") + QEL_FONT_MAKER + "' " + arguments + " 2>/dev/null";
    return WEXITSTATUS(std::system(command.c_str()));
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
