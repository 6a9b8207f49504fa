// The on-screen log: lines split at line feeds, each shown for five seconds after it was last
// written to, the oldest going when the window is full; text from other threads or from before
// the fonts exist waits for the window's own update.

#include "src/Game/Screens/DebugWindow.h"

#include "QelEngine/PyraSources/RendererTestSupport.h"

#include "QelEngine/PyraSources/Common/FontSystem.h"
#include "QelEngine/PyraSources/Common/TextureManager.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

// The headless device held as the process's renderer while it lives; the fonts need it.
class Device {
public:
    Device(int width, int height) : window(width, height), host(width, height)
    {
        Qel::VarManager::Instance().SetInt("BackBufferAlpha", 1);
        renderer.Initialize();
        context = renderer.CreateRenderContext(&host, false);
        renderer.SetRenderContext(context);
        Qel::RendererSubsystem::Set(&renderer);
    }
    ~Device()
    {
        Qel::TextureManager& manager = Qel::TextureManager::Instance();
        while (manager.UnloadUnreferenced(100)) {
        }
        Qel::RendererSubsystem::Set(nullptr);
        renderer.DestroyAllRenderContexts();
    }
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    Qel::Testing::RenderWindowScope window;
    Qel::Testing::FrameHost host;
    Qel::DX8Renderer renderer;
    Qel::RenderContext* context = nullptr;
};

// The font system with its built-in font, which the log's fonts fall back to here.
class Fonts {
public:
    Fonts()
    {
        Qel::FontSubsystem().Create();
        Qel::FontSubsystem::Get().LoadSystemFont();
    }
    ~Fonts()
    {
        Qel::FontSubsystem::Get().UnloadAll();
        Qel::FontSubsystem::Destroy();
    }
    Fonts(const Fonts&) = delete;
    Fonts& operator=(const Fonts&) = delete;

    static float LineHeight(const std::u16string& text, float width)
    {
        Qel::FontSystem& fonts = Qel::FontSubsystem::Get();
        return fonts.GetWrappedTextHeight(text, width, &fonts.GetFont(DebugWindow::kFontName), DebugWindow::kFontSize);
    }
};

std::vector<std::u16string> Texts(const DebugWindow& window)
{
    std::vector<std::u16string> texts;
    for (const DebugWindow::Entry& entry : window.GetEntries())
        texts.push_back(entry.text);
    return texts;
}

using Lines = std::vector<std::u16string>;

// The suite draws through the GL driver and runs as one process (tests/CMakeLists.txt).
class DebugLogGlTest : public ::testing::Test {
protected:
    static constexpr int Width = 256;
    static constexpr int Height = 128;

    DebugLogGlTest() { window.SetSize(Qel::Vector2(400, 200)); }

    Device device{Width, Height};
    std::optional<Fonts> fonts{std::in_place};
    DebugWindow window;
};

} // namespace

TEST_F(DebugLogGlTest, LineFeedsEndLinesAndTextWithoutOneContinuesTheLast)
{
    struct Case {
        std::vector<const char*> writes;
        Lines lines;
    };
    const Case cases[] = {
        {{"one\ntwo"}, {u"one", u"two"}},
        {{"swim", "ming"}, {u"swimming"}},
        {{"done\n", "next"}, {u"done", u"next"}},
        {{"\n\n\n"}, {u"", u"", u""}},
        {{"a\n\nb"}, {u"a", u"", u"b"}},
        {{"", "x"}, {u"x"}},
        {{"caf\xC3\xA9\n"}, {u"caf??", u""}},
    };
    for (const Case& c : cases) {
        DebugWindow log;
        log.SetSize(Qel::Vector2(400, 200));
        for (const char* text : c.writes)
            log.AddDebugText(text);
        EXPECT_EQ(Texts(log), c.lines) << c.writes.front();
    }
    window.AddDebugText(nullptr);
    EXPECT_TRUE(window.GetEntries().empty());
}

// The frames' steps are the clock: Advance splits a long step into frames as the application does.
TEST_F(DebugLogGlTest, ALineLivesFiveSecondsFromItsLastWrite)
{
    window.AddDebugText("first\n");
    window.Advance(3000);
    window.AddDebugText("second");
    window.Advance(1999);
    EXPECT_EQ(Texts(window), (Lines{u"first", u"second"}));
    window.Update(1);
    EXPECT_EQ(Texts(window), (Lines{u"second"})) << "the first line was written 5000 ms ago";

    // Written to again, the line lives another five seconds from then.
    window.AddDebugText(" again");
    window.Advance(4999);
    EXPECT_EQ(Texts(window), (Lines{u"second again"}));
    window.Update(1);
    EXPECT_TRUE(window.GetEntries().empty());
}

TEST_F(DebugLogGlTest, TheOldestLinesGoWhenTheWindowIsFull)
{
    const float line = Fonts::LineHeight(u"line 0", 400.0f);
    ASSERT_GT(line, 0.0f);
    // Room for three lines and a little.
    window.SetSize(Qel::Vector2(400, 3.5f * line));
    for (const char* text : {"line 0\n", "line 1\n", "line 2\n", "line 3"})
        window.AddDebugText(text);
    ASSERT_EQ(window.GetEntries().size(), 4u);
    EXPECT_EQ(window.GetEntries().back().height, line);
    window.Update(0);
    EXPECT_EQ(Texts(window), (Lines{u"line 1", u"line 2", u"line 3"}));

    // Blank lines take no room on screen but count 23 each towards what fits.
    window.SetSize(Qel::Vector2(400, line + 2.0f * DebugWindow::kBlankLineHeight + 1.0f));
    window.AddDebugText("\n\nlast");
    window.Update(0);
    EXPECT_EQ(Texts(window), (Lines{u"line 3", u"", u"last"}));

    // A long line wraps and counts its wrapped height.
    window.SetSize(Qel::Vector2(60, 1000));
    window.AddDebugText("\nwords that wrap at sixty units");
    EXPECT_GT(window.GetEntries().back().height, 2.0f * Fonts::LineHeight(u"words", 60.0f) - 1.0f);
}

TEST_F(DebugLogGlTest, TextFromBeforeTheFontsWaitsForThem)
{
    fonts.reset();
    ASSERT_EQ(Qel::FontSubsystem::GetIfExists(), nullptr);
    window.AddDebugText("early\nstart");
    window.Update(10);
    EXPECT_TRUE(window.GetEntries().empty()) << "nothing is measured without fonts";

    fonts.emplace();
    window.AddDebugText("ed");
    EXPECT_EQ(Texts(window), (Lines{u"early", u"started"})) << "the queue first, in order";
    EXPECT_EQ(window.GetEntries().front().remaining, DebugWindow::kLifetimeMs) << "lives from when it shows";
}

// The game makes its log before the first frame gives it a place: what the start-up wrote in
// between (a damaged profile's warning) shows once the window has its size.
TEST_F(DebugLogGlTest, TextFromBeforeTheWindowHasItsSizeWaitsForIt)
{
    DebugWindow log;
    log.AddDebugText("Warning: the profile file is damaged\n");
    log.Update(10);
    EXPECT_TRUE(log.GetEntries().empty()) << "nothing is measured at no width";

    log.SetSize(Qel::Vector2(400, 200));
    log.Update(10);
    EXPECT_EQ(Texts(log), (Lines{u"Warning: the profile file is damaged", u""}));
    EXPECT_EQ(log.GetEntries().front().height, Fonts::LineHeight(u"Warning: the profile file is damaged", 400.0f))
        << "measured at the window's width";
}

TEST_F(DebugLogGlTest, TextFromOtherThreadsShowsAtTheNextUpdate)
{
    window.AddDebugText("main\n");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([this, t] {
            for (int i = 0; i < 50; ++i)
                window.AddDebugText(("thread " + std::to_string(t) + "\n").c_str());
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(window.GetEntries().size(), 2u) << "only the main thread's line so far";

    window.SetSize(Qel::Vector2(400, 100000));
    window.Update(0);
    const Lines lines = Texts(window);
    ASSERT_EQ(lines.size(), 202u);
    int perThread[4] = {};
    for (size_t i = 1; i + 1 < lines.size(); ++i) {
        const int t = lines[i].back() - u'0';
        ASSERT_TRUE(t >= 0 && t < 4) << i;
        ++perThread[t];
    }
    for (int count : perThread)
        EXPECT_EQ(count, 50);
}

TEST_F(DebugLogGlTest, AFloodOfQueuedTextKeepsItsNewestLines)
{
    std::thread writer([this] {
        for (int i = 0; i < 20000; ++i)
            window.AddDebugText(("line " + std::to_string(i) + "\n").c_str());
    });
    writer.join();
    window.SetSize(Qel::Vector2(400, 1e9f));
    window.Update(0);
    const Lines lines = Texts(window);
    ASSERT_GT(lines.size(), 100u);
    EXPECT_EQ(lines[lines.size() - 2], u"line 19999");
    EXPECT_EQ(lines.front().substr(0, 5), u"line ") << "the kept text starts at a line";
    size_t bytes = 0;
    for (const std::u16string& line : lines)
        bytes += line.size() + 1;
    EXPECT_LE(bytes, DebugWindow::kMaxPendingBytes + 1);
}

// Drawn on the headless device: the lines stand at the window's bottom edge, newest lowest, and
// nothing is drawn above them. The glow is drawn first, in opaque black whatever the window's
// colour: here the glow font falls back to the text's own glyphs, so a nearly clear window shows it
// bare (a wholly clear one is not drawn).
TEST_F(DebugLogGlTest, LinesSitOnTheBottomEdgeOverADarkGlow)
{
    window.SetSize(Qel::Vector2(Width, Height));
    window.AddDebugText("WWWW\nMMMM\n\n");
    window.Update(0);
    const float line = Fonts::LineHeight(u"WWWW", float(Width));
    const int linesTop = Height - int(2.0f * line);

    struct Counts {
        int upper = 0;
        int lower = 0;
    };
    // Pixels that pass the test, in the older line's band and in the newest line's band.
    auto draw = [&](uint32_t color, auto&& test) {
        window.SetColor(Qel::Color(color));
        Qel::DX8Renderer& renderer = device.renderer;
        renderer.BeginRenderFrame();
        renderer.ClearScreen(Qel::Color(0xFF808080u));
        renderer.SetProjection2d(Qel::Vector2(0, 0), Qel::Vector2(float(Width), float(Height)));
        window.RenderStandalone();
        renderer.EndRenderFrame();
        const std::vector<uint32_t>& frame = device.host.frames.back();
        Counts counts;
        for (int y = 0; y < Height; ++y) {
            for (int x = 0; x < Width; ++x) {
                const uint32_t p = frame[size_t(y * Width + x)] & 0xFFFFFFu;
                if (y < linesTop - 4) {
                    EXPECT_EQ(p, 0x808080u) << "nothing above the lines: " << x << "," << y;
                    if (p != 0x808080u)
                        return counts;
                    continue;
                }
                if (test(p))
                    ++(y < Height - int(line) ? counts.upper : counts.lower);
            }
        }
        return counts;
    };

    const Counts yellow = draw(0xFFFFFF00u, [](uint32_t p) {
        return (p >> 16 & 0xFF) > 0xC0 && (p >> 8 & 0xFF) > 0xC0 && (p & 0xFF) < 0x40;
    });
    EXPECT_GT(yellow.upper, 20) << "the older line above";
    EXPECT_GT(yellow.lower, 20) << "the newest line at the bottom";

    const Counts dark = draw(0x01FFFF00u, [](uint32_t p) { return (p >> 16 & 0xFF) < 0x40 && (p & 0xFF) < 0x40; });
    EXPECT_GT(dark.upper, 20) << "the glow behind the older line";
    EXPECT_GT(dark.lower, 20) << "the glow behind the newest line";
}
