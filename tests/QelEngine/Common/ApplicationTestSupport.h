/*
 * Lets a test run the real application frame by frame and then read back, in one list, what it did
 * to its surroundings. The recorders hold references to the same log, so the order of entries
 * across subsystems is the order of the calls. The fixture fills the subsystem holders before it
 * makes the application, and takes the application down before it empties them. Time passes only
 * when the test advances the clock, when something sleeps on it, or when a read is set to move it.
 */
#pragma once
// An application of its own for each test, on recording platform subsystems: the video system,
// renderer and render window put into their holders write what they are asked to do into one
// log (the font system is the engine's), and a clock that the test moves drives the frame timer.

#include "QelEngine/Common/Application.h"
#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/RTTIClass.h"
#include "QelEngine/Common/Scene.h"
#include "QelEngine/Common/StringUtils.h"
#include "QelEngine/Platforms/Win32/Win32Application.h"
#include "QelEngine/PyraSources/Common/FontSystem.h"
#include "QelEngine/PyraSources/Common/GameRenderWindow.h"
#include "QelEngine/PyraSources/Common/PlatformRenderer.h"
#include "QelEngine/PyraSources/Common/PlatformVideoSystem.h"
#include "QelEngine/PyraSources/Common/RenderWindowRenderer.h"
#include "QelEngine/PyraSources/Platforms/Win32/Win32DX8Renderer.h"
#include "QelEngine/PyraSources/RecordingDevice.h"

#include "Host/Gpu/SurfaceHost.h"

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
    // With busyStep set, every read moves time on before returning it, so a loop that spins until
    // a deadline comes to an end. At 0 time stands still between reads. For example, a step of
    // 100,000 gets through 1 ms in ten reads.
    uint64_t Counter() override
    {
        ++reads;
        if (busyStep)
            now += busyStep;
        return now;
    }
    uint64_t Frequency() override { return frequency; }
    // Nothing really waits: the request is noted and the time jumps by exactly that much.
    // Multiplying before dividing keeps the result exact for frequencies that are not a multiple
    // of 1000.
    void Sleep(int milliseconds) override
    {
        sleeps.push_back(milliseconds);
        now += uint64_t(milliseconds) * frequency / 1000;
    }
    // Kept in a list apart from the millisecond sleeps, so a test can tell which kind of wait was
    // chosen.
    void SleepMicroseconds(int microseconds) override
    {
        fineSleeps.push_back(microseconds);
        now += uint64_t(microseconds) * frequency / 1000000;
    }
    void Yield() override { ++yields; }
    // Moves time without leaving a trace in the sleep lists, so they hold only what the code under
    // test asked for.
    void AdvanceMs(int milliseconds) { now += uint64_t(milliseconds) * frequency / 1000; }

    // Starts at 5 s on the default frequency, so a first reading differs from a clock value of
    // zero.
    uint64_t now = 5'000'000'000;
    uint64_t frequency = 1'000'000'000;
    uint64_t busyStep = 0;
    int reads = 0;
    std::vector<int> sleeps;
    std::vector<int> fineSleeps; // microseconds
    int yields = 0;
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
    // Logged so that a test can see when the window goes. An application that is destroyed must
    // not cause this entry for a window it was given.
    ~RecordingWindow() override { m_log.push_back("window destroyed"); }
    int GetWidth() const override { return width; }
    int GetHeight() const override { return height; }
    float GetPixelAspect() const override { return 1.0f; }
    bool IsFullscreen() const override { return false; }
    // Screen and window coordinates are the same, as for a window at the screen's origin.
    void ScreenToWindow(int x, int y, int* outX, int* outY) const override { *outX = x, *outY = y; }
    void WindowToScreen(int x, int y, int* outX, int* outY) const override { *outX = x, *outY = y; }
    void SetPosition(int x, int y) override { m_log.push_back(Qel::Sprintf("window position %d,%d", x, y)); }
    void OnMoved() override { m_log.push_back("window moved"); }
    void Activate() override {}
    Host::Os::Window* GetHandle() const override { return handle; }
    // Takes the size asked for, unless full screen is refused: then it keeps its own.
    void SetMode(int w, int h, bool full) override
    {
        // Logged before the refusal is looked at, so the log shows the size asked for even when
        // width and height stay as they were. A refused 1280x1024 is logged while the window
        // remains 640x480.
        m_log.push_back(Qel::Sprintf("window mode %dx%d%s", w, h, full ? " full" : ""));
        if (full && refusesFullscreen)
            return;
        width = w;
        height = h;
    }
    std::vector<std::string> GetResolutionNames() const override { return {}; }
    void Update(int milliseconds) override { m_log.push_back(Qel::Sprintf("window update %d", milliseconds)); }

    int width, height;
    // Null unless a test sets it. Contexts do not need it, as HostedContexts supplies a host of
    // its own.
    Host::Os::Window* handle = nullptr;
    bool refusesFullscreen = false;

protected:
    void Create() override { m_log.push_back("window create"); }
    void HideWindow() override { m_log.push_back("window hide"); }

private:
    Log& m_log;
};

// The renderer on the recording device; writes the frame guard, clears, projections, blending,
// rectangles and textured rectangles (glyphs among them) to the log.
class RecordingRenderer final : public Qel::DX8Renderer {
public:
    // The base is constructed before device gets its null initialiser, so a pointer stored by a
    // driver during that construction would be overwritten. The lambda takes only this and reads
    // nothing until it is called.
    explicit RecordingRenderer(Log& log)
        : DX8Renderer([this] { return std::make_unique<Qel::Testing::RecordingDriver>(&device); }), m_log(log)
    {
    }
    using PlatformRenderer::SetProjection2d;

    // The entry is written before the call is passed on, so whatever the base logs through other
    // overrides comes after it. The other forwarding methods keep this order too.
    void Initialize() override
    {
        m_log.push_back("renderer initialize");
        DX8Renderer::Initialize();
    }
    void Shutdown() override
    {
        m_log.push_back("renderer shutdown");
        DX8Renderer::Shutdown();
    }
    // The two frame guards only log and do not call the base, unlike the drawing methods below.
    void OnBeginFrame() override { m_log.push_back("begin frame"); }
    void OnEndFrame() override { m_log.push_back("end frame"); }
    void ClearScreen(const Qel::Color& c) override
    {
        m_log.push_back(Qel::Sprintf("clear %08X", c.value));
        DX8Renderer::ClearScreen(c);
    }
    // The depth is passed on but not logged. %g drops trailing zeros, so a full window reads 0 0
    // 640 480 while a fraction such as -171.25 stays.
    void SetProjection2d(float l, float t, float r, float b, float z) override
    {
        m_log.push_back(Qel::Sprintf("projection %g %g %g %g", l, t, r, b));
        DX8Renderer::SetProjection2d(l, t, r, b, z);
    }
    void DrawAabb2d(const Qel::Vector2& min, const Qel::Vector2& max, const Qel::Color& c, bool filled) override
    {
        m_log.push_back(Qel::Sprintf("rect %g %g %g %g", min.x, min.y, max.x, max.y));
        DX8Renderer::DrawAabb2d(min, max, c, filled);
    }
    // Every textured rectangle is logged as a glyph, whether it is text or not, and only with its
    // upper corner. Tests parse this text with sscanf, so its wording must stay in step with
    // theirs.
    void DrawTexturedRect2d(Qel::Texture* texture, const Qel::Vector2& min, const Qel::Vector2& max,
                            const Qel::Vector2& texMin, const Qel::Vector2& texMax, float rotation,
                            const Qel::Vector2& scale, const Qel::Color& color, int drawMode) override
    {
        m_log.push_back(Qel::Sprintf("glyph at %g %g", min.x, min.y));
        DX8Renderer::DrawTexturedRect2d(texture, min, max, texMin, texMax, rotation, scale, color, drawMode);
    }
    void EnableAlphaBlending(bool enable) override
    {
        m_log.push_back(enable ? "blend on" : "blend off");
        DX8Renderer::EnableAlphaBlending(enable);
    }
    void SetBlendFactors(int s, int d) override
    {
        m_log.push_back(Qel::Sprintf("blend factors %d %d", s, d));
        DX8Renderer::SetBlendFactors(s, d);
    }

    // Null until a driver from the constructor's factory fills it in through the address it was
    // given.
    Qel::Testing::RecordingDevice* device = nullptr;

private:
    Log& m_log;
};

// A surface that shows nothing: the render window's context presents into it.
class NullHost final : public Host::Gpu::SurfaceHost {
public:
    // Fixed at the size the fixture's window starts with; it does not follow a later SetMode.
    Host::Gpu::Size ClientSize() const override { return {640, 480}; }
    void ShowFrame(const uint32_t*, int, int) override {}
};

// Gives the test's render window, which has no surface of its own, a context on the null host.
class HostedContexts final : public Qel::RenderWindowRenderer {
public:
    // The window handle is ignored and the address of host is used in its place. This object
    // therefore has to outlive the contexts it makes, which TearDown sees to by destroying them
    // while the fixture still exists.
    Qel::RenderContext* CreateRenderContext(Host::Os::Window*, bool fullscreen) override
    {
        return Qel::RendererSubsystem::Get().CreateRenderContext(Qel::WindowHandle(&host), fullscreen);
    }
    void SetRenderContext(Qel::RenderContext* context) override
    {
        // Goes through the holder, so the renderer must have been set there before a window asks
        // for a context.
        Qel::RendererSubsystem::Get().SetRenderContext(context);
    }
    int GetDeviceIndex(Host::Os::Window*) override { return 0; }
    bool MoveContextToDevice(Qel::RenderContext*) override { return false; }
    // Does nothing, so a change of display mode reaches the log only through the window's own
    // entry.
    void ResizeMainContext(int, int, bool) override {}

    NullHost host;
};

// An application of the test's own, not the process's singleton.
class TestApplication final : public Qel::Win32::Application {
public:
    explicit TestApplication(Qel::FrameClock* clock) : Qel::Win32::Application(clock) {}
    ~TestApplication() override = default;

    using Qel::Win32::Application::Pump;

    int32_t QueryMediaError() const override { return mediaError; }
    // Each call is counted, but the real frame runs only with runFrames set. A test of the pump
    // can thus check how often frames are due without updating or drawing anything.
    void RunFrame() override
    {
        ++frames;
        if (runFrames)
            Qel::Win32::Application::RunFrame();
    }
    void Idle() override { ++idles; }

    // Zero stands for no error, and the game goes on; with another code such as -5 the update
    // stops before the root scene advances.
    int32_t mediaError = 0;
    bool runFrames = false;
    int frames = 0;
    int idles = 0;
};

// A graphic that logs its frame steps under its name.
class StepRecorder : public Qel::RTTIClass<StepRecorder, Qel::Graphic> {
public:
    static constexpr std::string_view ClassName = "QelTest::StepRecorder";

    // Logs first and then lets the graphic update itself. The steps for resources and rendering
    // below do not call the base, so a recorder draws nothing.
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
    // The number logged is the pointer, not the answer. With cursor left at 0 the search goes on
    // to the next child, while another value such as 7 ends it, and later children leave no entry.
    int GetCursorAt(const Qel::RenderState&, int pointer, const Qel::Vector2&) override
    {
        if (log)
            log->push_back(Qel::Sprintf("%s cursor %d", GetName().c_str(), pointer));
        return cursor;
    }

    // Null keeps the recorder silent, so one can be made without a log.
    Log* log = nullptr;
    int cursor = 0;
};

// Records three of the listener's operations and leaves the others to the base class. Tests make
// it as a local variable, so they have to unset it in the application before it goes out of scope.
class ListenerRecorder : public Qel::ApplicationListener {
public:
    explicit ListenerRecorder(Log& log) : m_log(log) {}
    void OnUpdate(int ms) override { m_log.push_back(Qel::Sprintf("listener update %d", ms)); }
    void OnClose() override { m_log.push_back("listener close"); }
    void OnActivate(bool active) override { m_log.push_back(active ? "listener active" : "listener inactive"); }

private:
    Log& m_log;
};

// Installs the recording subsystems, which the application uses and leaves to the test.
class ApplicationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The holders are shared by the whole process. Something left there by an earlier test
        // stops the set-up here, before it could be overwritten.
        ASSERT_EQ(Qel::VideoSubsystem::GetIfExists(), nullptr);
        ASSERT_EQ(Qel::RendererSubsystem::GetIfExists(), nullptr);
        ASSERT_EQ(Qel::GameRenderWindowSubsystem::GetIfExists(), nullptr);
        ASSERT_EQ(Qel::FontSubsystem::GetIfExists(), nullptr);
        video = new RecordingVideo(log);
        renderer = new RecordingRenderer(log);
        window = new RecordingWindow(log, 640, 480);
        // The window needs its source of contexts before the application initialises, as
        // initialisation already draws two frames through it.
        window->SetRenderer(&contexts);
        fonts = new Qel::FontSystem;
        Qel::VideoSubsystem::Set(video);
        Qel::RendererSubsystem::Set(renderer);
        Qel::GameRenderWindowSubsystem::Set(window);
        Qel::FontSubsystem::Set(fonts);
        // Made last, so that it finds all four holders filled and does not create subsystems of
        // its own.
        app = std::make_unique<TestApplication>(&clock);
    }
    void TearDown() override
    {
        // The application goes first, since it may still use the subsystems while it shuts down.
        // It also removes those it created itself, which is why each holder below is looked up
        // again instead of using the fixture's pointers.
        app.reset();
        // The application leaves the subsystems it was given to the test, which shuts them down as
        // a host would.
        if (Qel::PlatformRenderer* held = Qel::RendererSubsystem::GetIfExists()) {
            // The contexts go before the renderer that made them and while their host is still
            // alive.
            held->DestroyAllRenderContexts();
            Qel::RendererSubsystem::Destroy();
        }
        if (Qel::GameRenderWindow* held = Qel::GameRenderWindowSubsystem::GetIfExists()) {
            held->Hide();
            Qel::GameRenderWindowSubsystem::Destroy();
        }
        if (Qel::FontSystem* held = Qel::FontSubsystem::GetIfExists()) {
            held->UnloadAll();
            Qel::FontSubsystem::Destroy();
        }
        if (Qel::PlatformVideoSystem* held = Qel::VideoSubsystem::GetIfExists()) {
            held->Shutdown();
            Qel::VideoSubsystem::Destroy();
        }
    }

    // Initialises and forgets what that logged.
    void Initialize()
    {
        // Tests of the initialisation itself call the application directly, because this clears
        // the entries they want to see.
        app->Initialize();
        log.clear();
    }

    // Needs Initialize first, which creates the root scene. A new child stays hidden until its
    // first update, so tests advance the root by 0 before they expect it to render. The scene
    // keeps the recorder, and the pointer returned is only for setting it up.
    StepRecorder* AddRecorder(const std::string& name)
    {
        auto* recorder = new StepRecorder;
        recorder->SetName(name);
        recorder->log = &log;
        app->rootScene->GetChildren().Add(recorder);
        return recorder;
    }

    // Declared before app, as are the clock and the contexts, so that they are destroyed after it;
    // the recorders refer to the log even while they are being destroyed.
    Log log;
    ManualClock clock;
    HostedContexts contexts;
    // These four pointers do not own anything: the holders do. A test that destroys a holder's
    // object has to stop using the matching pointer.
    RecordingVideo* video = nullptr;
    RecordingRenderer* renderer = nullptr;
    RecordingWindow* window = nullptr;
    Qel::FontSystem* fonts = nullptr;
    std::unique_ptr<TestApplication> app;
};

} // namespace QelTest
