/*
 * Drives a render window against injected displays and a renderer that only logs, so that size,
 * placement, frame, full-screen state and the order of renderer requests can be checked without a
 * real graphics context. The fixture puts the video system in its global holder, and its factory
 * then hands each window the recorder before initializing it. Tests change the mode or position
 * and compare what the window reports, what its host window reports and the strings the recorder
 * collected. The recorder outlives a single window, so tests that compare the whole log either use
 * one new window or clear the log first.
 */
#include "QelEngine/Common/ScopedVariable.h"
#include "QelEngine/Common/VarManager.h"
#include "QelEngine/PyraSources/Common/RenderWindowRenderer.h"
#include "QelEngine/PyraSources/Platforms/Win32/Win32GameRenderWindow.h"
#include "QelEngine/PyraSources/Platforms/Win32/Win32VideoSystem.h"

#include "Host/Os/Displays.h"
#include "Host/Os/Events.h"
#include "Host/Os/Window.h"

#include "Support/LogRecorder.h"
#include "Support/StandInWindowManager.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Qel;
using Host::Os::Rect;

namespace {

// Records what the window asks of the renderer.
class RecordingRenderer : public RenderWindowRenderer {
public:
    RenderContext* CreateRenderContext(Host::Os::Window* w, bool fullscreen) override
    {
        calls.push_back(std::string("create ") + (w ? "window" : "null") + (fullscreen ? " full" : " windowed"));
        return context;
    }
    void SetRenderContext(RenderContext* c) override { calls.push_back(c == context ? "select" : "select other"); }
    // Answers with whatever the test last stored, which lets a test pretend the window lies on
    // another device without moving it there.
    int GetDeviceIndex(Host::Os::Window*) override { return deviceIndex; }
    bool MoveContextToDevice(RenderContext*) override
    {
        calls.push_back("move");
        return true;
    }
    void ResizeMainContext(int w, int h, bool f) override
    {
        calls.push_back("resize " + std::to_string(w) + "x" + std::to_string(h) + (f ? " full" : " windowed"));
    }

    // A unique non-null address that is only compared and must not be dereferenced. Taking the
    // address of the log before the log is constructed is fine, since nothing is read through it
    // here.
    RenderContext* context = reinterpret_cast<RenderContext*>(&calls);
    std::vector<std::string> calls;
    int deviceIndex = 0;
};

// Replaces the settings lookup with values fixed at construction, so these tests do not depend on
// the settings variables.
class TestRenderWindow : public Win32GameRenderWindow {
public:
    explicit TestRenderWindow(RenderWindowSettings s) : m_settings(std::move(s)) {}

protected:
    RenderWindowSettings ReadSettings() const override { return m_settings; }

private:
    RenderWindowSettings m_settings;
};

class RenderWindowGlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The two displays lie side by side: the second starts at x = 1920, where the first ends.
        Host::Os::Display primary{"primary", {0, 0, 1920, 1080}, 0, 0,
                                  {{1920, 1080, 32, 60}, {1280, 720, 32, 60}, {1024, 768, 32, 60}, {800, 600, 32, 60}},
                                  {1920, 1080, 32, 60}};
        Host::Os::Display second{"second", {1920, 0, 1280, 1024}, 0, 0, {{1280, 1024, 32, 60}}, {1280, 1024, 32, 60}};
        // The displays have to be injected before the enumeration, which builds the devices and
        // modes from them.
        Host::Os::InjectDisplays({primary, second});
        video.EnumerateDevices();
        VideoSubsystem::Set(&video);
    }
    void TearDown() override
    {
        // The holder keeps a plain pointer to a member of this fixture, so it is emptied before
        // that member is destroyed.
        VideoSubsystem::Set(nullptr);
        Host::Os::ClearInjectedDisplays();
    }

    // Returns a window that is already initialized. The renderer is set first because Initialize
    // creates and selects the context through it.
    std::unique_ptr<TestRenderWindow> Make(int w, int h, bool full, std::string product = "")
    {
        auto window = std::make_unique<TestRenderWindow>(RenderWindowSettings{w, h, full, std::move(product)});
        window->SetRenderer(&renderer);
        window->Initialize();
        return window;
    }

    Win32VideoSystem video;
    RecordingRenderer renderer;
};

// Builds the client rectangle in screen coordinates from the window's own conversion and size,
// independently of the host window's ClientRect, so tests can check one against the other.
Rect ClientOf(const GameRenderWindow& w)
{
    int x = 0, y = 0;
    w.WindowToScreen(0, 0, &x, &y);
    return {x, y, w.GetWidth(), w.GetHeight()};
}

} // namespace

TEST_F(RenderWindowGlTest, CreatedCentredFromTheSettingsWithItsContextSelected)
{
    auto window = Make(800, 600, false);
    // Centred on the first display: (1920 - 800) / 2 = 560 and (1080 - 600) / 2 = 240.
    EXPECT_EQ(ClientOf(*window), (Rect{560, 240, 800, 600}));
    EXPECT_FALSE(window->IsFullscreen());
    ASSERT_NE(window->GetHandle(), nullptr);
    EXPECT_TRUE(window->GetHandle()->IsVisible());
    EXPECT_TRUE(window->IsActive());
    EXPECT_EQ(window->GetHandle()->ClientRect(), (Rect{560, 240, 800, 600}));
    EXPECT_EQ(window->GetRenderContext(), renderer.context);
    EXPECT_EQ(renderer.calls, (std::vector<std::string>{"create window windowed", "select"}));
    EXPECT_EQ(window->GetMonitorWidth(), 1920);
    // The modes were injected largest first and come out smallest first. The second display's
    // 1280x1024 is absent, because the window is on the first.
    EXPECT_EQ(window->GetResolutionNames(),
              (std::vector<std::string>{"800x600", "1024x768", "1280x720", "1920x1080"}));

    int x = 0, y = 0;
    // Subtracts the client origin: 600 - 560 = 40 and 250 - 240 = 10.
    window->ScreenToWindow(600, 250, &x, &y);
    EXPECT_EQ(x, 40);
    EXPECT_EQ(y, 10);
}

TEST_F(RenderWindowGlTest, SwitchesToFullScreenInTheBestModeAndBack)
{
    auto window = Make(800, 600, false);
    renderer.calls.clear();

    window->SetMode(800, 600, false); // same size and flag: nothing at all
    EXPECT_TRUE(renderer.calls.empty());

    window->SetMode(1000, 700, true); // best mode: 1024 x 768
    EXPECT_TRUE(window->IsFullscreen());
    EXPECT_EQ(window->GetWidth(), 1024);
    EXPECT_EQ(window->GetHeight(), 768);
    EXPECT_EQ(video.GetCurrentMode(0)->width, 1024);
    Host::Os::Window& host = *window->GetHandle();
    EXPECT_TRUE(host.IsFullscreen());
    EXPECT_EQ(host.ClientRect(), (Rect{0, 0, 1920, 1080}));
    EXPECT_EQ(host.BackBufferWidth(), 1024);
    // At the full height of 1080 a 4:3 picture is 1440 wide, which leaves (1920 - 1440) / 2 = 240
    // on each side.
    EXPECT_EQ(host.PresentRect(), (Rect{240, 0, 1440, 1080})); // 4:3 letterboxed into 16:9
    EXPECT_EQ(renderer.calls.back(), "resize 1024x768 full");

    // The pointer comes back in back-buffer pixels.
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = host.Id();
    // The middle of the letterboxed picture. Less the 240 border, 720 * 1024 / 1440 = 512 across
    // and 540 * 768 / 1080 = 384 down.
    e.motion.x = 240 + 720;
    e.motion.y = 540;
    // Drops what creating and switching the window queued, so that the next Poll returns the
    // motion pushed here.
    Host::Os::DiscardEvents();
    SDL_PushEvent(&e);
    Host::Os::Event out;
    ASSERT_TRUE(Host::Os::Poll(out));
    EXPECT_EQ(out.x, 512);
    EXPECT_EQ(out.y, 384);

    window->SetMode(800, 600, false);
    EXPECT_FALSE(window->IsFullscreen());
    EXPECT_FALSE(host.IsFullscreen());
    EXPECT_EQ(ClientOf(*window), (Rect{560, 240, 800, 600}));
    EXPECT_EQ(host.ClientRect(), (Rect{560, 240, 800, 600}));
    EXPECT_EQ(video.GetCurrentMode(0)->width, 1920); // the desktop's mode again
    EXPECT_EQ(renderer.calls.back(), "resize 800x600 windowed");
}

TEST_F(RenderWindowGlTest, StartsFullScreenWhenTheSettingsSaySoAndTakesTheProductName)
{
    auto window = Make(1280, 720, true, "Pelamira");
    EXPECT_TRUE(window->IsFullscreen());
    EXPECT_EQ(window->GetWidth(), 1280);
    EXPECT_STREQ(SDL_GetWindowTitle(window->GetHandle()->Native()), "Pelamira");
    auto other = Make(800, 600, false);
    EXPECT_STREQ(SDL_GetWindowTitle(other->GetHandle()->Native()), "QelBox");
}

TEST_F(RenderWindowGlTest, AModeTheDisplayRefusesLeavesTheWindowWindowed)
{
    // A device whose one mode is refused by the display.
    VideoSubsystem::Set(nullptr);
    Win32VideoSystem refusing;
    // The display offers 1920x1080 only, so the 1024x768 mode added by hand below can be chosen
    // from the device but not set on the display.
    Host::Os::InjectDisplays({{"primary", {0, 0, 1920, 1080}, 0, 0, {{1920, 1080, 32, 60}}, {1920, 1080, 32, 60}}});
    refusing.AddDevice(std::make_unique<VideoDevice>());
    refusing.GetDevice(0)->AddMode(std::make_unique<Win32VideoMode>(0, 800, 600, 32, 60, 1.0f));
    refusing.GetDevice(0)->AddMode(std::make_unique<Win32VideoMode>(0, 1024, 768, 32, 60, 1.0f)); // not offered
    VideoSubsystem::Set(&refusing);

    auto window = Make(800, 600, false);
    window->SetMode(1024, 768, true);
    EXPECT_FALSE(window->IsFullscreen());
    EXPECT_FALSE(window->GetHandle()->IsFullscreen());
    // The requested size is kept even though full screen failed, centred at (1920 - 1024) / 2 =
    // 448 and (1080 - 768) / 2 = 156.
    EXPECT_EQ(ClientOf(*window), (Rect{448, 156, 1024, 768}));
    EXPECT_EQ(renderer.calls.back(), "resize 1024x768 windowed");
    // The holder must stop pointing at the local video system before that goes out of scope.
    VideoSubsystem::Set(&video);
}

// Full screen is told refused only when the window did not come to cover the display: where no
// window manager answers the request, the window covers it itself and the game is full screen.
TEST_F(RenderWindowGlTest, FullScreenIsToldRefusedOnlyWhenTheWindowDidNotCoverTheDisplay)
{
    struct Case {
        const char* system;
        bool grantsFullScreen;
        bool followsPlacement;
        bool fullScreen;
    };
    // The last two rows both refuse the request and differ in whether the window's own placement
    // is followed, which decides the outcome.
    const Case cases[] = {
        {"a window manager", true, true, true},
        {"no window manager", false, true, true},
        {"a window manager that keeps the window's size", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.system);
        auto window = Make(800, 600, false);
        QelTest::StandInWindowManager system{{0, 0, 1920, 1080}, c.grantsFullScreen, c.followsPlacement, 0};
        system.Manage(*window->GetHandle());
        GameTest::LogRecorder log;
        window->SetMode(1024, 768, true);
        EXPECT_EQ(window->IsFullscreen(), c.fullScreen);
        EXPECT_EQ(window->GetHandle()->IsFullscreen(), c.fullScreen);
        // Compares two booleans, so the message must appear on refusal and must be absent
        // otherwise.
        EXPECT_EQ(log.Text().find("full screen was refused") != std::string::npos, !c.fullScreen) << log.Text();
        EXPECT_EQ(renderer.calls.back(), c.fullScreen ? "resize 1024x768 full" : "resize 1024x768 windowed");
        if (c.fullScreen) {
            EXPECT_EQ(window->GetHandle()->ClientRect(), (Rect{0, 0, 1920, 1080}));
        }
    }
}

// Plain centring would give (1920 - 2560) / 2 = -320 and (1080 - 1440) / 2 = -180; both
// coordinates are held at 0 instead.
TEST_F(RenderWindowGlTest, AWindowLargerThanItsMonitorKeepsItsTopLeftOnIt)
{
    auto window = Make(2560, 1440, false);
    EXPECT_EQ(ClientOf(*window), (Rect{0, 0, 2560, 1440}));
    EXPECT_EQ(window->GetWindowRect().x, 0);
    EXPECT_EQ(window->GetWindowRect().y, 0);
}

// A window that fits its monitor exactly one way or both would push its frame off the monitor: it
// goes without one, all of it on the monitor. A smaller window, or a larger one (whose title bar is
// kept on the monitor to move it by), keeps its frame.
TEST_F(RenderWindowGlTest, AWindowAsWideOrAsTallAsItsMonitorGoesWithoutItsFrame)
{
    struct Case {
        int width;
        int height;
        bool framed;
        Rect client;
    };
    // 1919x1079 is one pixel short both ways, so it keeps its frame, and its centring offset of
    // half a pixel comes out as 0. 2560x1080 matches the height but is wider than the monitor, so
    // it counts as larger and stays framed.
    const Case cases[] = {
        {1920, 1080, false, {0, 0, 1920, 1080}},
        {800, 600, true, {560, 240, 800, 600}},
        {1920, 800, false, {0, 140, 1920, 800}},
        {1280, 1080, false, {320, 0, 1280, 1080}},
        {1919, 1079, true, {0, 0, 1919, 1079}},
        {2560, 1080, true, {0, 0, 2560, 1080}},
    };
    // Created at the size of the first row, whose SetMode therefore changes nothing and checks the
    // frame as creation left it.
    auto window = Make(1920, 1080, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        window->SetMode(c.width, c.height, false);
        EXPECT_EQ(window->GetHandle()->IsFramed(), c.framed);
        EXPECT_EQ(ClientOf(*window), c.client);
    }
    // Back from full screen the frame is the window's again.
    window->SetMode(1920, 1080, true);
    window->SetMode(800, 600, false);
    EXPECT_TRUE(window->GetHandle()->IsFramed());
    // Size and monitor stay equal through this round trip, so leaving full screen must not bring a
    // frame back.
    window->SetMode(1920, 1080, true);
    window->SetMode(1920, 1080, false);
    EXPECT_FALSE(window->GetHandle()->IsFramed());
    auto created = Make(1920, 1080, false);
    EXPECT_FALSE(created->GetHandle()->IsFramed()) << "created at the monitor's size";
}

TEST_F(RenderWindowGlTest, MovesFollowTheWindowAndRebindTheDeviceWhenItChanges)
{
    auto window = Make(800, 600, false);
    window->SetPosition(100, 50);
    EXPECT_EQ(ClientOf(*window), (Rect{100, 50, 800, 600}));
    renderer.calls.clear();
    window->OnMoved();
    EXPECT_TRUE(renderer.calls.empty()); // same device
    // Only the renderer's answer changes, not the position: OnMoved asks for the device index,
    // finds it differs from the one held, and moves the context once.
    renderer.deviceIndex = 1;
    window->OnMoved();
    EXPECT_EQ(window->GetDeviceIndex(), 1);
    EXPECT_EQ(renderer.calls, (std::vector<std::string>{"move"}));
}

TEST_F(RenderWindowGlTest, HideHidesTheHostWindow)
{
    auto window = Make(640, 480, false);
    window->Hide();
    EXPECT_FALSE(window->GetHandle()->IsVisible());
    EXPECT_FALSE(window->IsActive());
}

TEST(RenderWindowDeathTest, ConversionsWithoutOutputsAreFatal)
{
    // The statement runs in a child process, which must exit with code 1. The pattern includes the
    // position of the failing check in its source, so an edit that shifts that check changes the
    // text expected here.
    EXPECT_EXIT(
        {
            Win32GameRenderWindow window;
            int x = 0;
            window.ScreenToWindow(1, 2, &x, nullptr);
        },
        ::testing::ExitedWithCode(1), "Win32GameRenderWindow\", line 323");
}

TEST_F(RenderWindowGlTest, ReadsItsSizeModeAndTitleFromTheSettingsVariables)
{
    // These must be set before Initialize reads them. The plain window class is used below, so its
    // own ReadSettings is what gets tested.
    const QelTest::ScopedVariable width("RenderWidth", 1280);
    const QelTest::ScopedVariable height("renderheight", "720"); // names are case-insensitive; text converts
    const QelTest::ScopedVariable fullscreen("RenderFullscreen", 1);
    const QelTest::ScopedVariable title("ProductName", "Pelamira");
    Win32GameRenderWindow window;
    window.SetRenderer(&renderer);
    window.Initialize();
    EXPECT_TRUE(window.IsFullscreen());
    EXPECT_EQ(window.GetWidth(), 1280);
    EXPECT_EQ(window.GetHeight(), 720);
    EXPECT_STREQ(SDL_GetWindowTitle(window.GetHandle()->Native()), "Pelamira");
    // The mode is set while the window is created, before its context exists.
    EXPECT_EQ(renderer.calls, (std::vector<std::string>{"resize 1280x720 full", "create window full", "select"}));
}
