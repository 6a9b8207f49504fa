#pragma once
// An application of its own for each test, on recording platform subsystems: the video system,
// renderer, render window and font system put into their holders write what they are asked to
// do into one log, and a clock that the test moves drives the frame timer.

#include "QelEngine/Common/Application.h"
#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/RTTIClass.h"
#include "QelEngine/Common/Scene.h"
#include "QelEngine/Common/StringUtils.h"
#include "QelEngine/Platforms/Win32/Win32Application.h"
#include "QelEngine/PyraSources/Common/GameRenderWindow.h"
#include "QelEngine/PyraSources/Common/PlatformRenderer.h"
#include "QelEngine/PyraSources/Common/PlatformVideoSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace QelTest {

using Log = std::vector<std::string>;

// Counts 1 ms = 1,000,000 counts; busy waits read it in steps of 0.1 ms.
class ManualClock final : public Qel::FrameClock {
public:
    uint64_t Counter() override
    {
        ++reads;
        if (busyStep)
            now += busyStep;
        return now;
    }
    uint64_t Frequency() override { return frequency; }
    void Sleep(int milliseconds) override
    {
        sleeps.push_back(milliseconds);
        now += uint64_t(milliseconds) * frequency / 1000;
    }
    void AdvanceMs(int milliseconds) { now += uint64_t(milliseconds) * frequency / 1000; }

    uint64_t now = 5'000'000'000;
    uint64_t frequency = 1'000'000'000;
    uint64_t busyStep = 0;
    int reads = 0;
    std::vector<int> sleeps;
};

class RecordingVideo final : public Qel::PlatformVideoSystem {
public:
    explicit RecordingVideo(Log& log) : m_log(log) {}
    void EnumerateDevices() override { m_log.push_back("video enumerate"); }
    void Shutdown() override { m_log.push_back("video shutdown"); }

private:
    Log& m_log;
};

class RecordingWindow final : public Qel::GameRenderWindow {
public:
    RecordingWindow(Log& log, int w, int h) : width(w), height(h), m_log(log) {}
    ~RecordingWindow() override { m_log.push_back("window destroyed"); }
    int GetWidth() const override { return width; }
    int GetHeight() const override { return height; }
    float GetPixelAspect() const override { return 1.0f; }
    bool IsFullscreen() const override { return false; }
    void ScreenToWindow(int x, int y, int* outX, int* outY) const override { *outX = x, *outY = y; }
    void WindowToScreen(int x, int y, int* outX, int* outY) const override { *outX = x, *outY = y; }
    void SetPosition(int x, int y) override { m_log.push_back(Qel::Sprintf("window position %d,%d", x, y)); }
    void OnMoved() override { m_log.push_back("window moved"); }
    void Activate() override {}
    Host::Os::Window* GetHandle() const override { return handle; }
    void SetMode(int w, int h, bool full) override
    {
        m_log.push_back(Qel::Sprintf("window mode %dx%d%s", w, h, full ? " full" : ""));
    }
    std::vector<std::string> GetResolutionNames() const override { return {}; }
    void Update(int milliseconds) override { m_log.push_back(Qel::Sprintf("window update %d", milliseconds)); }

    int width, height;
    Host::Os::Window* handle = nullptr;

protected:
    void Create() override { m_log.push_back("window create"); }
    void HideWindow() override { m_log.push_back("window hide"); }

private:
    Log& m_log;
};

// Draws nothing; writes the frame guard, clears, projections, blending and shapes to the log.
class RecordingRenderer final : public Qel::PlatformRenderer {
public:
    explicit RecordingRenderer(Log& log) : m_log(log) {}
    using PlatformRenderer::SetProjection2d;

    void Initialize() override { m_log.push_back("renderer initialize"); }
    void Shutdown() override { m_log.push_back("renderer shutdown"); }
    void OnBeginFrame() override { m_log.push_back("begin frame"); }
    void OnEndFrame() override { m_log.push_back("end frame"); }
    void ClearScreen(const Qel::Color& c) override { m_log.push_back(Qel::Sprintf("clear %08X", c.value)); }
    void SetProjection2d(float l, float t, float r, float b, float) override
    {
        m_log.push_back(Qel::Sprintf("projection %g %g %g %g", l, t, r, b));
    }
    void DrawAabb2d(const Qel::Vector2& min, const Qel::Vector2& max, const Qel::Color&, bool) override
    {
        m_log.push_back(Qel::Sprintf("rect %g %g %g %g", min.x, min.y, max.x, max.y));
    }
    void DrawTexturedRect2d(Qel::Texture*, const Qel::Vector2& min, const Qel::Vector2&, const Qel::Vector2&,
                            const Qel::Vector2&, float, const Qel::Vector2&, const Qel::Color&, int) override
    {
        m_log.push_back(Qel::Sprintf("glyph at %g %g", min.x, min.y));
    }
    void EnableAlphaBlending(bool enable) override { m_log.push_back(enable ? "blend on" : "blend off"); }
    void SetBlendFactors(int s, int d) override { m_log.push_back(Qel::Sprintf("blend factors %d %d", s, d)); }

    void DrawTexturedQuad2D(Qel::Texture*, const Qel::Vector2[4], const Qel::Vector2[4], const Qel::Color[4],
                            int) override
    {
    }
    void DrawTexturedQuad3D(Qel::Texture*, const Qel::Vector3[4], const Qel::Vector2[4], const Qel::Color[4],
                            int) override
    {
    }
    void DrawMaskedTriangleFans2d(Qel::Texture*, Qel::Texture*, const Qel::Vector2*, const Qel::Vector2*,
                                  const Qel::Vector2*, int, const Qel::Color&) override
    {
    }
    void ResizeMainContext(int, int, bool) override {}
    void GetViewport(Qel::IntVector2& p, Qel::IntVector2& s) override { p = m_viewPosition, s = m_viewSize; }
    void SetViewport(const Qel::IntVector2& p, const Qel::IntVector2& s) override
    {
        m_viewPosition = p;
        m_viewSize = s;
    }
    void SetClipRect(const Qel::IntVector2&, const Qel::IntVector2&) override {}
    void SetCamera3d(const Qel::Vector3&, const Qel::Vector3&, const Qel::Vector3&, float, float, float,
                     float) override
    {
    }
    void MultiplyWorldMatrix(const Qel::Matrix32&) override {}
    void PushMatrix(bool) override {}
    void PopMatrix(bool) override {}
    void SetCurrentTexture(Qel::Texture*, int) override {}
    void DrawVector2d(const Qel::Vector2&, const Qel::Vector2&, const Qel::Color&, const Qel::Color&, float) override {}
    void DrawCircle2d(const Qel::Vector2&, float, const Qel::Color&, int) override {}
    void DrawGradientCircle2d(const Qel::Vector2&, float, const Qel::Color&, const Qel::Color&, int) override {}
    void DrawLines(const Qel::Vector2*, int, float, const Qel::Color&) override {}
    void SetRenderTargetTexture(Qel::Texture*) override {}

private:
    Log& m_log;
    Qel::IntVector2 m_viewPosition;
    Qel::IntVector2 m_viewSize;
};

// A font whose glyphs are all 1 unit wide and that remembers the lines it was asked to draw.
class RecordingFont final : public Qel::FontFace {
public:
    const Qel::FontGlyph& GetChar(char16_t code) const override
    {
        m_glyph.code = code;
        m_glyph.extent = Qel::Vector2(1.0f, 1.0f);
        if (!m_inLine)
            lines.emplace_back();
        lines.back() += char(code);
        m_inLine = true;
        return m_glyph;
    }
    float GetKerning(char16_t, char16_t) const override { return 0.0f; }
    Qel::Texture* GetTexture() const override { return texture; }
    float GetWrappedTextHeight(std::u16string_view text, float, float size, float) const override
    {
        return size * float(1 + std::count(text.begin(), text.end(), u'\n'));
    }
    int FindLineBreak(int start, float, std::u16string_view text, float) const override
    {
        m_inLine = false;
        const size_t end = text.find(u'\n', size_t(start));
        return end == std::u16string_view::npos ? int(text.size()) : int(end);
    }
    int SkipLineBreak(int end, std::u16string_view text) const override
    {
        return size_t(end) + 1 < text.size() ? end + 1 : 0;
    }

    mutable std::vector<std::string> lines;
    Qel::Texture* texture = nullptr;

private:
    mutable Qel::FontGlyph m_glyph;
    mutable bool m_inLine = false;
};

class RecordingFonts final : public Qel::FontFaceSystem {
public:
    explicit RecordingFonts(Log& log) : m_log(log) {}
    ~RecordingFonts() override { m_log.push_back("fonts destroyed"); }
    Qel::Vector2 MeasureText(std::u16string_view text, const Qel::FontFace*, float size) override
    {
        return {float(text.size()) * size, size};
    }
    const Qel::FontFace& GetDefaultFont() override { return font; }
    void LoadSystemFont() override { m_log.push_back("fonts load system font"); }
    void UnloadAll() override { m_log.push_back("fonts unload"); }

    RecordingFont font;

private:
    Log& m_log;
};

// An application of the test's own, not the process's singleton.
class TestApplication final : public Qel::Win32::Application {
public:
    explicit TestApplication(Qel::FrameClock* clock) : Qel::Win32::Application(clock) {}
    ~TestApplication() override = default;

    using Qel::Win32::Application::Pump;

    int32_t QueryMediaError() const override { return mediaError; }
    void RunFrame() override
    {
        ++frames;
        if (runFrames)
            Qel::Win32::Application::RunFrame();
    }
    void Idle() override { ++idles; }

    int32_t mediaError = 0;
    bool runFrames = false;
    int frames = 0;
    int idles = 0;
};

// A graphic that logs its frame steps under its name.
class StepRecorder : public Qel::RTTIClass<StepRecorder, Qel::Graphic> {
public:
    static constexpr std::string_view ClassName = "QelTest::StepRecorder";

    void Update(int32_t timeMs) override
    {
        if (log)
            log->push_back(Qel::Sprintf("%s update %d", GetName().c_str(), timeMs));
        Graphic::Update(timeMs);
    }
    void AcquireResources() override
    {
        if (log)
            log->push_back(GetName() + " acquire");
    }
    void ReleaseResources() override
    {
        if (log)
            log->push_back(GetName() + " release");
    }
    void Render(const Qel::RenderState&) override
    {
        if (log)
            log->push_back(GetName() + " render");
    }
    int GetCursorAt(const Qel::RenderState&, int pointer, const Qel::Vector2&) override
    {
        if (log)
            log->push_back(Qel::Sprintf("%s cursor %d", GetName().c_str(), pointer));
        return cursor;
    }

    Log* log = nullptr;
    int cursor = 0;
};

class ListenerRecorder : public Qel::ApplicationListener {
public:
    explicit ListenerRecorder(Log& log) : m_log(log) {}
    void OnUpdate(int ms) override { m_log.push_back(Qel::Sprintf("listener update %d", ms)); }
    void OnClose() override { m_log.push_back("listener close"); }
    void OnActivate(bool active) override { m_log.push_back(active ? "listener active" : "listener inactive"); }

private:
    Log& m_log;
};

// Installs the recording subsystems, which the application takes over and destroys.
class ApplicationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(Qel::VideoSubsystem::GetIfExists(), nullptr);
        ASSERT_EQ(Qel::RendererSubsystem::GetIfExists(), nullptr);
        ASSERT_EQ(Qel::GameRenderWindowSubsystem::GetIfExists(), nullptr);
        ASSERT_EQ(Qel::FontSubsystem::GetIfExists(), nullptr);
        video = new RecordingVideo(log);
        renderer = new RecordingRenderer(log);
        window = new RecordingWindow(log, 640, 480);
        fonts = new RecordingFonts(log);
        Qel::VideoSubsystem::Set(video);
        Qel::RendererSubsystem::Set(renderer);
        Qel::GameRenderWindowSubsystem::Set(window);
        Qel::FontSubsystem::Set(fonts);
        app = std::make_unique<TestApplication>(&clock);
    }
    void TearDown() override
    {
        app.reset();
        // An application that never initialised leaves the subsystems to the test.
        if (Qel::VideoSubsystem::GetIfExists())
            Qel::VideoSubsystem::Destroy();
        if (Qel::RendererSubsystem::GetIfExists())
            Qel::RendererSubsystem::Destroy();
        if (Qel::GameRenderWindowSubsystem::GetIfExists())
            Qel::GameRenderWindowSubsystem::Destroy();
        if (Qel::FontSubsystem::GetIfExists())
            Qel::FontSubsystem::Destroy();
    }

    // Initialises and forgets what that logged.
    void Initialize()
    {
        app->Initialize();
        log.clear();
    }

    StepRecorder* AddRecorder(const std::string& name)
    {
        auto* recorder = new StepRecorder;
        recorder->SetName(name);
        recorder->log = &log;
        app->rootScene->GetChildren().Add(recorder);
        return recorder;
    }

    Log log;
    ManualClock clock;
    RecordingVideo* video = nullptr;
    RecordingRenderer* renderer = nullptr;
    RecordingWindow* window = nullptr;
    RecordingFonts* fonts = nullptr;
    std::unique_ptr<TestApplication> app;
};

} // namespace QelTest
