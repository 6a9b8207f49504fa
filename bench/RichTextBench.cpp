// A page of rich text (2,000 characters in headings, body text with bold and shadowed spans, and
// bulleted items) laid out and drawn every frame on the headless device with the built-in font:
// microseconds per frame, against submitting the same glyph rectangles directly (what drawing
// costs without the layout), and the layout alone in characters per second.

#include "QelEngine/Common/MemoryHeap.h"
#include "QelEngine/Common/MemoryManager.h"
#include "QelEngine/Common/RichText.h"
#include "QelEngine/Common/TextStyle.h"
#include "QelEngine/PyraSources/Common/FontSystem.h"
#include "QelEngine/PyraSources/Platforms/Win32/Win32DX8Renderer.h"

#include "BenchSupport.h"
#include "BenchQuick.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

using namespace Qel;
using Bench::Median;

namespace {

// Times a page of rich text against its own glyph rectangles. MakePage supplies the markup, one
// frame drawn through BenchRenderer with keep on records the rectangles, and every round then
// times three things in turn: drawing the RichText, replaying the recorded rectangles, and LayOut
// by itself. Each round contributes one average per measurement, and the printed figures are
// medians over the rounds. The heap, window, renderer and fonts are set up before the RichText
// exists, and it is destroyed before the fonts are unloaded.
constexpr int Width = 1024, Height = 768;
constexpr size_t PageCharacters = 2000;
const int Rounds = Bench::Scaled(9, 1);
// FramesPerRound and LayoutsPerRound divide the totals of a round, so neither may be 0; with
// Rounds at 0, Median would be handed empty vectors.
const int FramesPerRound = Bench::Scaled(40, 2);
const int LayoutsPerRound = Bench::Scaled(400, 2);

// Takes every presented frame, so that each frame waits until the device finished drawing it.
class FrameHost final : public Host::Gpu::SurfaceHost {
public:
    Host::Gpu::Size ClientSize() const override { return {Width, Height}; }
    bool TakesFrames() const override { return true; }
    // Reads the pixel at column 40, row 40, index 1024 * 40 + 40 = 41000. This counts on rows of
    // exactly Width pixels, as the size passed in is ignored. The unsigned sum may wrap, which
    // changes nothing because main masks it out.
    void ShowFrame(const uint32_t* pixels, int, int) override { checksum += pixels[Width * 40 + 40]; }
    uint32_t checksum = 0;
};

// The device renderer that can also keep the glyph rectangles it is asked to draw.
class BenchRenderer final : public DX8Renderer {
public:
    // The texture pointer is borrowed, so a recorded rectangle can be drawn only while its texture
    // lives; main replays them for the last time before UnloadAll. Rotation, scale and draw mode
    // are not recorded, and the replay passes fixed values for them.
    struct Rect {
        Texture* texture;
        Vector2 min, max, texMin, texMax;
        Color color;
    };
    void DrawTexturedRect2d(Texture* texture, const Vector2& min, const Vector2& max, const Vector2& texMin,
                            const Vector2& texMax, float rotation, const Vector2& scale, const Color& color,
                            int drawMode) override
    {
        // With keep off, the override costs the rich-text frames just this test before forwarding
        // the call.
        if (keep)
            kept.push_back({texture, min, max, texMin, texMax, color});
        DX8Renderer::DrawTexturedRect2d(texture, min, max, texMin, texMax, rotation, scale, color, drawMode);
    }
    bool keep = false;
    std::vector<Rect> kept;
};

// Words of several lengths, cycled.
const char* const Words[] = {"the",  "glowing", "fish",   "swims", "past",    "coral",  "reefs", "and",
                             "deep", "caves",   "where",  "lost",  "friends", "wait",   "for",   "rescue",
                             "in",   "quiet",   "waters", "under", "strange", "lights", "of",    "the sea"};

// Headings, paragraphs with bold and shadowed spans, and bulleted items, until the page shows
// PageCharacters characters.
std::string MakePage()
{
    std::string page;
    // Counts what the reader would see, so tags add to the page but not to this total.
    size_t shown = 0;
    size_t word = 0;
    int paragraph = 0;
    const auto add = [&](const std::string& markup, size_t characters) {
        page += markup;
        shown += characters;
    };
    // The limit is tested before a piece is added, never inside one, so the page can run over
    // PageCharacters by part of the last piece.
    while (shown < PageCharacters) {
        ++paragraph;
        // The 9 covers "Chapter " (8) and the line break: "Chapter 1" counts as 10 characters,
        // "Chapter 12" as 11.
        add("<h>Chapter " + std::to_string(paragraph) + "</h>\n", 9 + std::to_string(paragraph).size());
        for (int sentence = 0; sentence < 6 && shown < PageCharacters; ++sentence) {
            for (int w = 0; w < 9 && shown < PageCharacters; ++w) {
                // The index runs on across sentences and items. A full chapter uses 6 * 9 + 3 = 57
                // words, and 57 % 24 = 9, so the second one starts at "caves" and chapters differ
                // in their line breaks.
                const std::string text = Words[word++ % std::size(Words)];
                if (w == 3)
                    add("<b>" + text + "</b> ", text.size() + 1);
                else if (w == 6)
                    add("<s>" + text + "</s> ", text.size() + 1);
                else
                    add(text + " ", text.size() + 1);
            }
            // Only the sixth sentence ends the paragraph; a page that fills up in an earlier one
            // gets no closing line break.
            add(sentence == 5 ? "\n" : "", sentence == 5 ? 1 : 0);
        }
        for (int item = 0; item < 3 && shown < PageCharacters; ++item) {
            const std::string text = Words[word++ % std::size(Words)];
            // The 6 stands for " item" and the line break; the bullet itself is not counted.
            add("<li/>" + text + " item\n", text.size() + 6);
        }
    }
    return page;
}

// Returns the style so that the caller can set more on it after it has joined the child list. The
// list receives a raw pointer, and nothing here deletes it.
TextStyle* AddStyle(RichText& rich, const char* name, float size, Color colour)
{
    auto* style = new TextStyle;
    style->SetName(name);
    style->SetSize(size);
    style->SetTextColor(colour);
    rich.GetChildren().Add(style);
    return style;
}

double Seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

} // namespace

int main()
{
    Bench::CreateDefaultHeap();
    Bench::Window window(Width, Height);
    FrameHost host;
    BenchRenderer renderer;
    Bench::StartRenderer(window, renderer, host);
    FontSubsystem().Create();
    FontSubsystem::Get().LoadSystemFont();

    {
        RichText rich;
        AddStyle(rich, "Base", 18, Color(0xFFE0F0FFu));
        // The names h, b, s and li match the tags MakePage writes, so renaming a style means
        // changing the markup too.
        TextStyle* heading = AddStyle(rich, "h", 30, Color(0xFFFFD040u));
        heading->SetSpaceAfter(6);
        AddStyle(rich, "b", 18, Color(0xFFFFFFFFu))->SetBold(true);
        TextStyle* shadowed = AddStyle(rich, "s", 18, Color(0xFF80FFC0u));
        shadowed->SetDropShadow(true);
        shadowed->SetShadowOffset(Vector2(2, 2));
        AddStyle(rich, "li", 18, Color(0xFFE0F0FFu))->SetBulletSize(Vector2(16, 12));
        rich.SetSize(Vector2(float(Width - 40), float(Height - 40)));
        rich.SetText(MakePage());
        rich.LayOut();
        size_t characters = 0;
        // The printed count and the throughput come from the parsed runs, not from the tally
        // MakePage kept.
        for (const RichTextParser::Run& run : rich.GetParser()->GetRuns())
            characters += run.text.size();

        const RenderState state;
        // The clock starts after the clear and projection setup, so neither result includes them.
        // The first time ends when the draw calls have been submitted, the second after
        // EndRenderFrame has returned as well.
        const auto frame = [&](auto&& draw) {
            renderer.BeginRenderFrame();
            renderer.ClearScreen(Color(0xFF000000u));
            renderer.SetProjection2d(Vector2(0, 0), Vector2(float(Width), float(Height)));
            const auto start = std::chrono::steady_clock::now();
            draw();
            const auto drawn = std::chrono::steady_clock::now();
            renderer.EndRenderFrame();
            return std::make_pair(Seconds(drawn - start), Seconds(std::chrono::steady_clock::now() - start));
        };

        // One frame keeps the glyph rectangles for the baseline.
        renderer.keep = true;
        frame([&] { rich.Render(state); });
        // Recording must stop before the rounds, or the vector would go on growing and its
        // allocations would be timed as drawing.
        renderer.keep = false;
        const std::vector<BenchRenderer::Rect> rects = renderer.kept;

        std::vector<double> richDraw, richFrame, rectDraw, rectFrame, layout;
        // Alternating the three measurements within a round spreads any slow drift of the machine
        // over all of them.
        for (int round = 0; round < Rounds; ++round) {
            double draw = 0, whole = 0;
            for (int i = 0; i < FramesPerRound; ++i) {
                const auto [d, w] = frame([&] { rich.Render(state); });
                draw += d;
                whole += w;
            }
            richDraw.push_back(draw / FramesPerRound);
            richFrame.push_back(whole / FramesPerRound);
            draw = whole = 0;
            for (int i = 0; i < FramesPerRound; ++i) {
                const auto [d, w] = frame([&] {
                    // No RichText::Render runs in this frame, so the replay sets up alpha blending
                    // itself. The qualified call below it skips the recording override and virtual
                    // dispatch.
                    renderer.EnableAlphaBlending(true);
                    renderer.SetBlendFactors(BlendSrcAlpha, BlendInvSrcAlpha);
                    for (const BenchRenderer::Rect& r : rects)
                        renderer.DX8Renderer::DrawTexturedRect2d(r.texture, r.min, r.max, r.texMin, r.texMax, 0.0f,
                                                                 Vector2(1, 1), r.color, 0);
                });
                draw += d;
                whole += w;
            }
            rectDraw.push_back(draw / FramesPerRound);
            rectFrame.push_back(whole / FramesPerRound);
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < LayoutsPerRound; ++i)
                rich.LayOut();
            layout.push_back(Seconds(std::chrono::steady_clock::now() - start) / LayoutsPerRound);
        }
        // Lets go of the last texture drawn with before the fonts are unloaded.
        renderer.SetCurrentTexture(nullptr, 0);

        std::printf("rich-text page: %zu characters, %zu lines, %zu glyph rectangles, %d draw calls a frame\n",
                    characters, rich.GetLineCount(), rects.size(), renderer.GetDrawCallCount());
        std::printf("laying out and drawing the page: %.1f us per frame submitted, %.1f us per frame with the "
                    "device finishing it\n",
                    Median(richDraw) * 1e6, Median(richFrame) * 1e6);
        std::printf("the same glyph rectangles submitted directly: %.1f us, %.1f us (rich text x%.2f, x%.2f)\n",
                    Median(rectDraw) * 1e6, Median(rectFrame) * 1e6, Median(richDraw) / Median(rectDraw),
                    Median(richFrame) / Median(rectFrame));
        // Layout times are seconds per page: 2,000 characters in 20 us would print as 100.0
        // million characters per second.
        std::printf("layout alone: %.1f us a page, %.1f million characters per second\n", Median(layout) * 1e6,
                    double(characters) / Median(layout) / 1e6);
    }

    FontSubsystem::Get().UnloadAll();
    FontSubsystem::Destroy();
    // The renderer is a local of main, so the subsystem must stop pointing to it before main
    // returns.
    RendererSubsystem::Set(nullptr);
    renderer.DestroyAllRenderContexts();
    GameRenderWindowSubsystem::Set(nullptr);
    // The mask gives exit status 0 for any checksum while the expression still reads the sum.
    return int(host.checksum & 0);
}
