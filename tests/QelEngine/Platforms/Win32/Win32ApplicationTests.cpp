// The platform application's message pump and window messages: frames only while the window is
// active and not minimised (otherwise the pump idles and sound pauses), closing through the
// listener, moves passed to the render window, and system pointers made from textures.

#include "QelEngine/Common/ApplicationTestSupport.h"
#include "QelEngine/Common/TempFolder.h"
#include "QelEngine/PyraSources/ImageFiles.h"
#include "Support/ScopedEnvironment.h"

#include "QelEngine/Common/BundleSystem.h"
#include "QelEngine/Common/SoundSystem.h"

#include "Host/Audio/Mixer.h"
#include "Host/Os/Cursor.h"
#include "Host/Os/Displays.h"
#include "Host/Os/Events.h"
#include "Host/Os/Window.h"

#include <SDL2/SDL.h>
#include <gmock/gmock.h>

namespace Win32ApplicationTests {

using namespace Qel;
using Host::Os::Event;
using Host::Os::EventType;
using QelTest::ApplicationTest;
using ::testing::ElementsAre;

// The application on a host window of its own, so that window messages can name it.
class PumpGlTest : public ApplicationTest {
protected:
    void SetUp() override
    {
        ApplicationTest::SetUp();
        std::string error;
        hostWindow = Host::Os::Window::Create({"pump", {0, 0, 64, 64}, true, false}, &error);
        ASSERT_TRUE(hostWindow) << error;
        window->handle = hostWindow.get();
        Initialize();
        Host::Os::DiscardEvents();
    }
    void TearDown() override
    {
        app->SetListener(nullptr);
        ApplicationTest::TearDown();
        Host::Os::DiscardEvents();
        hostWindow.reset();
    }

    Event Message(EventType type, uint32_t windowId = 0)
    {
        Event e;
        e.type = type;
        e.window = windowId ? windowId : hostWindow->Id();
        return e;
    }

    // Whether any group of the sound system's mixer is paused: only the master group ever is here.
    static bool SoundPaused()
    {
        Host::Audio::Mixer* mixer = SoundSystem::Instance().GetMixer();
        bool paused = false, any = false;
        for (int group = 0; mixer && mixer->GetGroupPaused(group, paused) == Host::Audio::Result::Ok; ++group)
            any = any || paused;
        return any;
    }

    // One frame of the application's own, with the listener hearing of it.
    void RunRealFrame(QelTest::ListenerRecorder& listener)
    {
        app->runFrames = true;
        app->SetListener(&listener);
        Host::Os::DiscardEvents();
        clock.AdvanceMs(10);
        app->Pump();
    }

    std::unique_ptr<Host::Os::Window> hostWindow;
};

TEST_F(PumpGlTest, FramesRunOnlyWhileTheWindowIsActiveAndNotMinimised)
{
    QelTest::ListenerRecorder listener(log);
    app->SetListener(&listener);
    Host::Os::DiscardEvents();
    clock.busyStep = 100'000;
    // Active: passes wait in 1 ms sleeps until less than 2.2 ms are left, then a frame runs.
    int passes = 0;
    while (app->frames == 0 && passes < 100) {
        app->Pump();
        ++passes;
    }
    EXPECT_EQ(app->frames, 1);
    EXPECT_EQ(app->idles, 0);
    EXPECT_EQ(clock.sleeps, std::vector<int>(size_t(passes - 1), 1));

    // Deactivated: no frames, the pump idles, the master group pauses.
    EXPECT_FALSE(app->HandleMessage(Message(EventType::Deactivated)));
    EXPECT_FALSE(app->IsActive());
    EXPECT_TRUE(SoundPaused());
    for (int i = 0; i < 5; ++i)
        app->Pump();
    EXPECT_EQ(app->frames, 1);
    EXPECT_EQ(app->idles, 5);

    // Active again, but minimised: still idle. Restored: frames again, sound resumes.
    app->HandleMessage(Message(EventType::Activated));
    app->HandleMessage(Message(EventType::Minimized));
    app->Pump();
    EXPECT_EQ(app->idles, 6);
    EXPECT_TRUE(SoundPaused());
    app->HandleMessage(Message(EventType::Restored));
    EXPECT_TRUE(app->IsActive());
    EXPECT_FALSE(SoundPaused());
    clock.AdvanceMs(10);
    app->Pump();
    EXPECT_EQ(app->frames, 2);
    EXPECT_THAT(log, ElementsAre("listener inactive", "listener active", "listener inactive", "listener active"));

    // Another window's activation is not the render window's.
    app->HandleMessage(Message(EventType::Deactivated, hostWindow->Id() + 1000));
    EXPECT_TRUE(app->IsActive());
}

TEST_F(PumpGlTest, ARealFrameRunsInputUpdateAndRender)
{
    QelTest::ListenerRecorder listener(log);
    RunRealFrame(listener);
    ASSERT_EQ(app->frames, 1);
    EXPECT_THAT(log, ElementsAre("listener update 10", "window update 10", "begin frame", "clear FF000000",
                                 "projection 0 0 640 480", "end frame"));
}

// The program's starter that names a file in QEL_FIRST_FRAME_FILE learns when the first frame was
// shown: noted once the first frame's drawing is presented, and never again.
TEST_F(PumpGlTest, TheFirstFrameShownIsNotedForTheStarterOnce)
{
    const QelTest::TempFolder temp;
    // As the system finds it: the note is never written through a link, and the temporary folder
    // may be reached through one.
    const std::string note = std::filesystem::weakly_canonical(temp / "first-frame").string();
    const QelTest::ScopedEnvironment variable("QEL_FIRST_FRAME_FILE", note.c_str());
    QelTest::ListenerRecorder listener(log);
    RunRealFrame(listener);
    ASSERT_EQ(app->frames, 1);
    EXPECT_EQ(log.back(), "end frame");
    EXPECT_TRUE(std::filesystem::exists(note));

    std::filesystem::remove(note);
    clock.AdvanceMs(10);
    app->Pump();
    ASSERT_EQ(app->frames, 2);
    EXPECT_FALSE(std::filesystem::exists(note));
}

TEST_F(PumpGlTest, CloseGoesToTheListenerAndQuitEndsTheLoop)
{
    // Without a listener closing does nothing, but the message is still handled (the window stays).
    EXPECT_TRUE(app->HandleMessage(Message(EventType::CloseRequested)));
    QelTest::ListenerRecorder listener(log);
    app->SetListener(&listener);
    EXPECT_TRUE(app->HandleMessage(Message(EventType::CloseRequested)));
    EXPECT_THAT(log, ElementsAre("listener close"));

    SDL_Event quitEvent{};
    quitEvent.type = SDL_QUIT;
    SDL_PushEvent(&quitEvent);
    app->Pump();
    EXPECT_TRUE(app->quit);
    EXPECT_EQ(app->Run(), 0);
    // Once quit is set, late messages reach no engine code.
    log.clear();
    EXPECT_FALSE(app->HandleMessage(Message(EventType::CloseRequested)));
    EXPECT_TRUE(log.empty());
    // Run showed the blank pointer: the engine draws its own.
    ASSERT_NE(app->GetCurrentCursor(), nullptr);
    EXPECT_EQ(app->GetCurrentCursor()->Pixels(), std::vector<uint32_t>(16 * 16, 0u));
}

TEST_F(PumpGlTest, MovesAreReportedToTheRenderWindow)
{
    Event moved = Message(EventType::Moved);
    moved.x = -20;
    moved.y = 35;
    EXPECT_FALSE(app->HandleMessage(moved));
    EXPECT_FALSE(app->HandleMessage(Message(EventType::MoveEnded)));
    EXPECT_THAT(log, ElementsAre("window position -20,35", "window moved"));
}

TEST_F(PumpGlTest, SystemPointersAreMadeFromRgbaTexturesOncePerPath)
{
    QelTest::TempFolder data;
    const Testing::Bytes rgba = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 255, 255, 255, 255};
    const Testing::Bytes rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    const auto write = [&](const std::string& name, const Testing::Bytes& png) {
        data.Write(name, std::string(png.begin(), png.end()));
    };
    write("PointerTest/arrow.png", Testing::MakePng(2, 2, PNG_COLOR_TYPE_RGBA, 8, rgba));
    write("PointerTest/opaque.png", Testing::MakePng(2, 2, PNG_COLOR_TYPE_RGB, 8, rgb));
    BundleSystem::Instance().MountPlainBundle(data.Path());

    app->SetCursor("PointerTest/arrow", 1, 0);
    const Host::Os::Cursor* arrow = app->GetCurrentCursor();
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(arrow->Width(), 2);
    EXPECT_EQ(arrow->HotX(), 1);
    EXPECT_EQ(arrow->Pixels(), (std::vector<uint32_t>{0xFFFF0000u, 0x8000FF00u, 0x000000FFu, 0xFFFFFFFFu}));
    // A path keeps the click point of its first use.
    app->SetCursor("PointerTest/arrow", 0, 1);
    EXPECT_EQ(app->GetCurrentCursor(), arrow);
    EXPECT_EQ(arrow->HotX(), 1);
    EXPECT_EQ(arrow->HotY(), 0);
    // No path: no pointer at all.
    app->SetCursor("", 0, 0);
    EXPECT_EQ(app->GetCurrentCursor()->Pixels(), std::vector<uint32_t>(16 * 16, 0u));

    EXPECT_DEATH(app->SetCursor("PointerTest/opaque", 0, 0), "System cursor texture must be in RGBA8 format");
    EXPECT_DEATH(app->SetCursor("PointerTest/missing", 0, 0), "CreateBitmap\\(\\) failed");
}

TEST_F(PumpGlTest, TheDesktopIsTheMonitorThatHoldsTheWindow)
{
    Host::Os::InjectDisplays({{"left", {0, 0, 1920, 1080}, 0, 0, {{1920, 1080, 32, 60}}, {1920, 1080, 32, 60}},
                              {"right", {1920, 0, 1280, 1024}, 0, 0, {{1280, 1024, 32, 60}}, {1280, 1024, 32, 60}}});
    hostWindow->SetClientRect({2000, 100, 64, 64});
    EXPECT_EQ(app->GetDesktopSize(), IntVector2(1280, 1024));
    hostWindow->SetClientRect({100, 100, 64, 64});
    EXPECT_EQ(app->GetDesktopSize(), IntVector2(1920, 1080));
    Host::Os::ClearInjectedDisplays();
}

} // namespace Win32ApplicationTests
