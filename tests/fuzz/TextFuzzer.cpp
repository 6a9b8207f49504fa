// Feeds arbitrary bytes to the text readers and lays out what they accept. The first byte picks
// the reader: 0 a font file (read over a small glyph image, then used to measure, wrap and draw
// texts, its own bytes among them, at widths down to zero, negative and NaN), 1 a dictionary
// (loaded as the application's, every key then expanded and drawn by a text graphic), 2 rich-text
// mark-up (parsed, laid out in styles with bullets, shadows and bold, and drawn in every
// alignment). A refused file is the expected outcome for bad input (the fatal path throws here);
// a crash, a hang, a leak or undefined behaviour is a failure.

#include "FuzzFatal.h"

#include "../QelEngine/PyraSources/RecordingDevice.h"
#include "../QelEngine/PyraSources/SizedRenderWindow.h"

#include "QelEngine/Common/Application.h"
#include "QelEngine/Common/Localization.h"
#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/MemoryStream.h"
#include "QelEngine/Common/RichText.h"
#include "QelEngine/Common/StringUtils.h"
#include "QelEngine/Common/Text.h"
#include "QelEngine/Common/TextStyle.h"
#include "QelEngine/Common/Utils.h"

#include "QelEngine/PyraSources/Common/Font.h"
#include "QelEngine/PyraSources/Common/FontSystem.h"
#include "QelEngine/PyraSources/Common/GameRenderWindow.h"
#include "QelEngine/PyraSources/Platforms/Win32/Win32DX8Renderer.h"

#include <cmath>
#include <limits>
#include <memory>
#include <string>

namespace Fuzz {

// An 8 x 8 white PNG: the glyph image of every fuzzed font.
const unsigned char GlyphImage[] = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
    0x00, 0x08, 0x00, 0x00, 0x00, 0x08, 0x08, 0x06, 0x00, 0x00, 0x00, 0xC4, 0x0F, 0xBE, 0x8B, 0x00, 0x00, 0x00,
    0x0F, 0x49, 0x44, 0x41, 0x54, 0x78, 0xDA, 0x63, 0xF8, 0x4F, 0x00, 0x30, 0x8C, 0x0C, 0x05, 0x00, 0x84, 0xB5,
    0xFF, 0x01, 0xCD, 0x39, 0x65, 0xC7, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

// The renderer on a recording device; glyph rectangles only add to a checksum.
class Renderer final : public Qel::DX8Renderer {
public:
    Renderer() : DX8Renderer([this] { return std::make_unique<Qel::Testing::RecordingDriver>(&device); }) {}
    void DrawTexturedRect2d(Qel::Texture*, const Qel::Vector2& min, const Qel::Vector2& max, const Qel::Vector2&,
                            const Qel::Vector2&, float, const Qel::Vector2&, const Qel::Color& color, int) override
    {
        checksum += min.x + max.y + float(color.value & 1u);
    }
    Qel::Testing::RecordingDevice* device = nullptr;
    float checksum = 0.0f;
};

class FrameHost final : public ::Host::Gpu::SurfaceHost {
public:
    ::Host::Gpu::Size ClientSize() const override { return {64, 64}; }
};

Renderer& Setup()
{
    static Qel::Testing::SizedRenderWindow window(64, 64);
    static FrameHost host;
    static Renderer* renderer = [] {
        Qel::GameRenderWindowSubsystem::Set(&window);
        auto* r = new Renderer;
        r->Initialize();
        r->SetRenderContext(r->CreateRenderContext(&host, false));
        Qel::RendererSubsystem::Set(r);
        Qel::FontSubsystem().Create();
        Qel::FontSubsystem::Get().LoadSystemFont();
        return r;
    }();
    renderer->device->ClearLog();
    return *renderer;
}

constexpr float Widths[] = {-3.0f, 0.0f, 7.5f, 40.0f, 1000.0f, std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity()};

void UseFont(Renderer& renderer, const Qel::Font& font, const std::u16string& own)
{
    const std::u16string texts[] = {own, u"\nAV To  \n\nab\r\ncd\u0416\u20AC", u""};
    for (const std::u16string& text : texts) {
        for (float width : Widths) {
            for (float size : {1.0f, 13.0f}) {
                renderer.checksum += font.GetWrappedTextHeight(text, width, size, 2.0f);
                renderer.checksum += font.MeasureText(text, size).x;
                for (int start = 0; start != Qel::Font::EndOfText; start = font.SkipLineBreak(
                                                                        font.FindLineBreak(start, width, text, size), text)) {
                }
            }
            for (int align = 0; align < 3; ++align)
                renderer.DrawText(Qel::Aabb2(0.0f, 0.0f, width, 50.0f), text, Qel::Color(0xFFFFFFFFu), 10.0f, font,
                                  align, 2 - align, 1.0f);
        }
        renderer.DrawTextLine(Qel::Vector2(1.0f, 2.0f), text, font, Qel::Color(0xFF00FF00u), 12.0f, 33.0f);
        for (size_t i = 1; i < text.size() && i < 64; ++i)
            renderer.checksum += font.GetKerning(text[i - 1], text[i]) + font.GetCharAdvance(text[i], 3.0f);
    }
}

void FuzzFont(Renderer& renderer, const uint8_t* data, size_t size)
{
    Qel::MemoryStream text(data, static_cast<int32_t>(size), 0);
    Qel::MemoryStream image(GlyphImage, sizeof GlyphImage, 0);
    const Qel::Font font(text, image, "fuzz.fnt");
    UseFont(renderer, font, Qel::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size)));
}

void FuzzDictionary(Renderer& renderer, const uint8_t* data, size_t size)
{
    auto table = std::make_unique<Qel::Localization>();
    table->LoadFromText(std::string_view(reinterpret_cast<const char*>(data), size), "Dictionary.txt");
    Qel::Application& application = Qel::Application::Instance();
    application.localization = std::move(table);
    Qel::Text text;
    text.SetSize(Qel::Vector2(60.0f, 30.0f));
    text.SetHAlign(HorizontalAlignment::Center);
    int shown = 0;
    for (const auto& [key, value] : application.localization->GetEntries()) {
        renderer.checksum += float(Qel::ExpandText("$" + key).size() + Qel::ToDisplayText("$" + key).size());
        if (shown++ < 16) {
            text.SetText("$" + key);
            text.Render(Qel::RenderState{});
        }
    }
    application.localization.reset();
}

void FuzzMarkup(Renderer&, const uint8_t* data, size_t size)
{
    const std::string markup(reinterpret_cast<const char*>(data), size);
    Qel::RichTextParser parser;
    parser.Parse(Qel::Utf8ToUtf16(markup));

    Qel::RichText rich;
    auto* base = new Qel::TextStyle;
    base->SetSize(9.0f);
    rich.GetChildren().Add(base);
    auto* bold = new Qel::TextStyle;
    bold->SetName("b");
    bold->SetBold(true);
    bold->SetDropShadow(true);
    bold->SetSpaceAfter(3.0f);
    rich.GetChildren().Add(bold);
    auto* item = new Qel::TextStyle;
    item->SetName("li");
    item->SetBulletSize(Qel::Vector2(6.0f, 30.0f));
    rich.GetChildren().Add(item);
    rich.SetText(markup);
    for (int align = 0; align < 3; ++align) {
        rich.SetHAlign(static_cast<HorizontalAlignment>(align));
        rich.SetVAlign(static_cast<VerticalAlignment>(2 - align));
        rich.SetSize(Qel::Vector2(Widths[align * 2 + 1], 40.0f));
        rich.Render(Qel::RenderState{});
    }
}

} // namespace Fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 16))
        return 0;
    Qel::Detail::SetFatalExitHook(&Fuzz::ThrowOnFatal);
    Fuzz::Renderer& renderer = Fuzz::Setup();
    try {
        switch (data[0] % 3) {
        case 0:
            Fuzz::FuzzFont(renderer, data + 1, size - 1);
            break;
        case 1:
            Fuzz::FuzzDictionary(renderer, data + 1, size - 1);
            break;
        default:
            Fuzz::FuzzMarkup(renderer, data + 1, size - 1);
            break;
        }
    } catch (const Fuzz::FatalError&) {
        Qel::Application::Instance().localization.reset();
    }
    return std::isnan(renderer.checksum) ? 0 : 0;
}
