#pragma once
// Helpers for font and text tests: fonts written by hand with round metrics, the fonts the font
// maker renders for the tests at build time, a renderer that records its textured rectangles
// instead of drawing them, and a log recorder.

#include "ImageFiles.h"
#include "RecordingDevice.h"
#include "RendererTestSupport.h"

#include "QelEngine/PyraSources/Common/Font.h"
#include "QelEngine/PyraSources/Common/FontSystem.h"

#include "QelEngine/Common/Application.h"
#include "QelEngine/Common/MemoryStream.h"
#include "QelEngine/Common/ScopedVariable.h"

#include <memory>
#include <string>
#include <vector>

namespace Qel::Testing {

// Where the build put the font maker's fonts for the tests, and the font maker itself.
inline std::string MadeFontPath(const std::string& name)
{
    return std::string(QEL_TEST_FONT_DIR) + "/" + name;
}

// A white RGBA image as PNG bytes.
inline Bytes WhitePng(int width, int height)
{
    return MakePng(width, height, PNG_COLOR_TYPE_RGB_ALPHA, 8, Bytes(size_t(width) * size_t(height) * 4, 0xFF));
}

// A font object holding the characters and pairs of the text, over a white image of the size.
inline std::unique_ptr<Font> MakeFont(const std::string& text, int width = 64, int height = 64,
                                      const std::string& name = "test.fnt")
{
    const Bytes png = WhitePng(width, height);
    MemoryStream textStream(text.data(), int32_t(text.size()), 0);
    MemoryStream imageStream(png.data(), int32_t(png.size()), 0);
    return std::make_unique<Font>(textStream, imageStream, name);
}

// One glyph line of a font text: pixel metrics as in a font file.
inline std::string GlyphText(int code, float x, float y, float b, float h, float a, float c)
{
    return Sprintf("\t\t\"Qel::FontChar\" {\n\t\t\tCharCode %d\n\t\t\tTexPosition [ %g %g ]\n\t\t\tTexSize [ %g %g ]\n"
                   "\t\t\tACWidths [ %g %g ]\n\t\t}\n",
                   code, x, y, b, h, a, c);
}

inline std::string PairText(int left, int right, float delta)
{
    return Sprintf("\t\t\"Qel::FontCharPair\" {\n\t\t\tCharCodeL %d\n\t\t\tCharCodeR %d\n\t\t\tDelta %g\n\t\t}\n", left,
                   right, delta);
}

inline std::string FontText(const std::string& characters, const std::string& pairs = {})
{
    std::string text = "\"Qel::Font\" {\n\tCharacters [\n" + characters + "\t]\n";
    if (!pairs.empty())
        text += "\tPairs [\n" + pairs + "\t]\n";
    return text + "}\n";
}

// A font of round numbers, cells 10 pixels high: the letters a-z, digits and the multi-byte
// characters é, ж and € advance 1 (A 0.1, B 0.8, C 0.1), the space 0.5 (C only), 'W' 2; "AV" and
// "Vo" kern by -0.2. No glyph for '\n' or '\r'.
inline std::string GridFontText()
{
    std::string glyphs = GlyphText(' ', 0, 0, 0, 10, 0, 5);
    for (int code = 'a'; code <= 'z'; ++code)
        glyphs += GlyphText(code, 0, 0, 8, 10, 1, 1);
    for (int code = '0'; code <= '9'; ++code)
        glyphs += GlyphText(code, 0, 0, 8, 10, 1, 1);
    for (int code : {'A', 'V', 'T'})
        glyphs += GlyphText(code, 0, 0, 8, 10, 1, 1);
    glyphs += GlyphText('W', 0, 0, 18, 10, 1, 1);
    for (int code : {0xE9, 0x436, 0x20AC})
        glyphs += GlyphText(code, 0, 0, 8, 10, 1, 1);
    return FontText(glyphs, PairText('A', 'V', -2) + PairText('V', 'o', -2));
}

// A renderer on the recording device that keeps the textured rectangles it is asked to draw.
class RectRecorder final : public DX8Renderer {
public:
    struct Rect {
        Texture* texture;
        Vector2 min;
        Vector2 max;
        Vector2 texMin;
        Vector2 texMax;
        float rotation;
        Color color;
        int drawMode;
    };

    explicit RectRecorder(RecordingDevice** device)
        : DX8Renderer([device] { return std::make_unique<RecordingDriver>(device); })
    {
    }

    void DrawTexturedRect2d(Texture* texture, const Vector2& min, const Vector2& max, const Vector2& texMin,
                            const Vector2& texMax, float rotation, const Vector2&, const Color& color,
                            int drawMode) override
    {
        rects.push_back({texture, min, max, texMin, texMax, rotation, color, drawMode});
    }

    std::vector<Rect> rects;
};

// A recording renderer held as the process's renderer, with the font system made and the built-in
// font loaded; everything is given back at the end.
class FontTest : public ::testing::Test {
protected:
    // Back buffers without alpha for these tests; put back after each.
    QelTest::ScopedVariable backBufferAlpha{"BackBufferAlpha", 0};

    void SetUp() override
    {
        renderer.Initialize();
        context = renderer.CreateRenderContext(&host, false);
        renderer.SetRenderContext(context);
        RendererSubsystem::Set(&renderer);
        ASSERT_EQ(FontSubsystem::GetIfExists(), nullptr);
        FontSubsystem().Create();
        FontSubsystem::Get().LoadSystemFont();
        renderer.rects.clear();
    }

    void TearDown() override
    {
        FontSubsystem::Get().UnloadAll();
        FontSubsystem::Destroy();
        RendererSubsystem::Set(nullptr);
        renderer.DestroyAllRenderContexts();
    }

    RenderWindowScope window{64, 48};
    FrameHost host{64, 48};
    RecordingDevice* device = nullptr;
    RectRecorder renderer{&device};
    RenderContext* context = nullptr;
};

// Collects the log while it lives.
class LogRecorder : public ApplicationListener {
public:
    LogRecorder() { Application::Instance().SetListener(this); }
    ~LogRecorder() override { Application::Instance().SetListener(nullptr); }
    void OnLogMessage(const char* text) override { log += text; }
    std::string log;
};

} // namespace Qel::Testing
