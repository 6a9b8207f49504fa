#include "src/Game/PelamiraAppListener.h"

#include "Support/LogRecorder.h"
#include "Support/RecordingServices.h"

#include <gtest/gtest.h>

#include <cmath>

using GameTest::ChildNames;
using GameTest::NamedScene;
using GameTest::RecordingServices;

namespace {

Qel::InputEvent Key(int32_t type, const char* key, const char* device = "KEYBOARD")
{
    return Qel::InputEvent(type, device, 0, key);
}

std::string ViewText(const Qel::Aabb2& view)
{
    return Qel::Sprintf("%.1f %.1f %.1f %.1f", view.min.x, view.min.y, view.max.x, view.max.y);
}

} // namespace

TEST(LetterboxTest, FitsTheLogicalScreenAndShowsWhatLiesBeside)
{
    struct Case {
        int width;
        int height;
        const char* view; // nothing for a window without area
    };
    const Case cases[] = {
        {1024, 768, "0.0 0.0 1024.0 768.0"},      // exact
        {2048, 1536, "0.0 0.0 1024.0 768.0"},     // exact, scaled up
        {800, 600, "0.0 0.0 1024.0 768.0"},       // exact, scaled down
        {1366, 768, "-171.0 0.0 1195.0 768.0"},   // wide: bands left and right
        {1920, 1080, "-170.7 0.0 1194.7 768.0"},  // 16:9
        {1280, 1024, "0.0 -25.6 1024.0 793.6"},   // tall: bands above and below
        {768, 1024, "0.0 -298.7 1024.0 1066.7"},  // portrait
        {0, 768, nullptr},
        {1024, 0, nullptr},
        {0, 0, nullptr},
        {-5, 768, nullptr},
    };
    for (const Case& c : cases) {
        const std::optional<Qel::Aabb2> view = LetterboxView(c.width, c.height);
        if (!c.view) {
            EXPECT_FALSE(view) << c.width << "x" << c.height;
            continue;
        }
        ASSERT_TRUE(view) << c.width << "x" << c.height;
        EXPECT_EQ(ViewText(*view), c.view) << c.width << "x" << c.height;
        // The window's aspect, centred on the logical screen.
        EXPECT_NEAR(view->GetWidth() / view->GetHeight(), float(c.width) / float(c.height), 1e-4f);
        EXPECT_NEAR(view->GetCenter().x, 512.0f, 1e-3f);
        EXPECT_NEAR(view->GetCenter().y, 384.0f, 1e-3f);
    }
}

// The screens' backdrops reach over the largest view: every desktop's shape from 32:9 to 9:16
// lies in it, and the widest and tallest shapes reach its edges.
TEST(LetterboxTest, TheLargestViewHoldsTheViewOfEveryShapeFromTheWidestToTheTallest)
{
    const Qel::Aabb2 largest = LargestView();
    EXPECT_EQ(ViewText(largest), "-1024.0 -640.0 2048.0 1408.0");
    const Qel::IntVector2 desktops[] = {{5120, 1440}, {3440, 1440}, {2560, 1080}, {1920, 1080}, {1366, 768},
                                        {1920, 1200}, {1280, 1024}, {1024, 768},  {1080, 1920}, {768, 1024}};
    for (const Qel::IntVector2& desktop : desktops) {
        const Qel::Aabb2 view = *LetterboxView(desktop.x, desktop.y);
        EXPECT_TRUE(largest.Contains(view.min) && largest.Contains(view.max)) << desktop.x << "x" << desktop.y;
    }
    EXPECT_EQ(ViewText(*LetterboxView(4000, 1000)), "-1024.0 0.0 2048.0 768.0");
    EXPECT_EQ(ViewText(*LetterboxView(1000, 2000)), "0.0 -640.0 1024.0 1408.0");
}

// A window that the window system makes wider or taller than any desktop is drawn at the widest
// or tallest desktop shape, as high or as wide as the window; every other window at its own size.
TEST(LetterboxTest, AWindowBeyondTheDesktopShapesIsDrawnAtTheNearestOne)
{
    struct Case {
        Qel::IntVector2 window;
        Qel::IntVector2 drawn;
    };
    const Case cases[] = {
        {{800, 700}, {800, 700}},    {{3200, 900}, {3200, 900}}, {{900, 1600}, {900, 1600}},
        {{3201, 900}, {3200, 900}},  {{1600, 300}, {1066, 300}}, {{900, 1601}, {900, 1600}},
        {{300, 900}, {300, 533}},    {{5000, 1}, {3, 1}},        {{1, 5000}, {1, 1}},
    };
    for (const Case& c : cases) {
        const Qel::IntVector2 drawn = DrawingSizeFor(c.window.x, c.window.y);
        EXPECT_EQ(Qel::Sprintf("%dx%d", drawn.x, drawn.y), Qel::Sprintf("%dx%d", c.drawn.x, c.drawn.y))
            << c.window.x << "x" << c.window.y;
        const Qel::Aabb2 largest = LargestView();
        if (drawn.x > 0 && drawn.y > 0) {
            const Qel::Aabb2 view = *LetterboxView(drawn.x, drawn.y);
            EXPECT_TRUE(largest.Contains(view.min) && largest.Contains(view.max)) << c.window.x << "x" << c.window.y;
        }
    }
}

TEST(LetterboxTest, MinimisedWindowKeepsTheLastView)
{
    RecordingServices services;
    WindowModes::ComputeLetterbox(1366, 768);
    WindowModes::ComputeLetterbox(0, 0);
    WindowModes::ComputeLetterbox(1366, 0);
    EXPECT_EQ(services.calls, std::vector<std::string>{"SetViewRectangle -171.0 0.0 1195.0 768.0"});
    EXPECT_EQ(ViewText(services.view), "-171.0 0.0 1195.0 768.0");
}

TEST(WindowModesTest, ThreePresets)
{
    ASSERT_EQ(kWindowPresets.size(), 3u);
    const char* const expected[] = {"4:3 1024x768", "16:9 1366x768", "5:4 1280x1024"};
    for (size_t i = 0; i < kWindowPresets.size(); ++i)
        EXPECT_EQ(Qel::Sprintf("%s %dx%d", kWindowPresets[i].name, kWindowPresets[i].width, kWindowPresets[i].height),
                  expected[i]);
}

TEST(WindowModesTest, F11CyclesThePresetsAndLogsThem)
{
    RecordingServices services;
    services.desktopSize = {1920, 1080};
    GameTest::LogRecorder log;
    PelamiraAppListener listener;
    services.events = {Key(Qel::ButtonPressed, "F11")};
    testing::internal::CaptureStderr();
    for (int i = 0; i < 3; ++i)
        listener.OnUpdate(10);
    const std::string stderrText = testing::internal::GetCapturedStderr();

    // The game's log: the on-screen log and standard error, where a player's game prints.
    const char* const said = "Window resolution 2 of 3: 1366x768 (16:9 aspect ratio)\n"
                             "Window resolution 3 of 3: 1280x1024 (5:4 aspect ratio)\n"
                             "Window resolution 1 of 3: 1024x768 (4:3 aspect ratio)\n";
    EXPECT_EQ(log.Text(), said);
    EXPECT_EQ(stderrText, said);
    EXPECT_EQ(services.CallsStartingWith({"SetDisplayMode", "SetViewRectangle"}),
              (std::vector<std::string>{
                  "SetDisplayMode 1366x768 windowed", "SetViewRectangle -171.0 0.0 1195.0 768.0",
                  "SetDisplayMode 1280x1024 windowed", "SetViewRectangle 0.0 -25.6 1024.0 793.6",
                  "SetDisplayMode 1024x768 windowed", "SetViewRectangle 0.0 0.0 1024.0 768.0"}));
    EXPECT_EQ(listener.GetWindowModes().GetPresetIndex(), 0);
}

TEST(WindowModesTest, F11OffersOnlyWindowsThatFitTheDesktop)
{
    // A window fits a desktop no smaller than it both ways (one as large as the desktop goes
    // without its frame); the smallest is always offered, and a desktop that leaves no other says
    // so. Three presses from the first preset.
    struct Case {
        Qel::IntVector2 desktop;
        std::vector<int> presets;
        const char* log; // what the presses say
    };
    const Case cases[] = {
        {{1920, 1200}, {1, 2, 0},
         "Window resolution 2 of 3: 1366x768 (16:9 aspect ratio)\n"
         "Window resolution 3 of 3: 1280x1024 (5:4 aspect ratio)\n"
         "Window resolution 1 of 3: 1024x768 (4:3 aspect ratio)\n"},
        {{1400, 1050}, {1, 2, 0}, nullptr},
        {{1366, 768}, {1, 0, 1},
         "Window resolution 2 of 3: 1366x768 (16:9 aspect ratio)\n"
         "Window resolution 1 of 3: 1024x768 (4:3 aspect ratio)\n"
         "Window resolution 2 of 3: 1366x768 (16:9 aspect ratio)\n"},
        {{1280, 1024}, {2, 0, 2},
         "Window resolution 3 of 3: 1280x1024 (5:4 aspect ratio)\n"
         "Window resolution 1 of 3: 1024x768 (4:3 aspect ratio)\n"
         "Window resolution 3 of 3: 1280x1024 (5:4 aspect ratio)\n"},
        {{1365, 1023}, {0, 0, 0}, nullptr},
        {{1440, 900}, {1, 0, 1}, nullptr},
        {{1024, 768}, {0, 0, 0},
         "Window resolution stays 1024x768: no other size fits the 1024x768 screen\n"
         "Window resolution stays 1024x768: no other size fits the 1024x768 screen\n"
         "Window resolution stays 1024x768: no other size fits the 1024x768 screen\n"},
        {{800, 600}, {0, 0, 0}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Qel::Sprintf("%dx%d", c.desktop.x, c.desktop.y));
        RecordingServices services;
        services.desktopSize = c.desktop;
        GameTest::LogRecorder log;
        PelamiraAppListener listener;
        std::vector<int> offered;
        for (int i = 0; i < 3; ++i) {
            services.events = {Key(Qel::ButtonPressed, "F11")};
            listener.OnUpdate(10);
            offered.push_back(listener.GetWindowModes().GetPresetIndex());
        }
        EXPECT_EQ(offered, c.presets);
        if (c.log) {
            EXPECT_EQ(log.Text(), c.log);
        }
        // The window changes only for a step to another size.
        size_t steps = 0;
        for (size_t i = 0; i < offered.size(); ++i)
            steps += offered[i] != (i == 0 ? 0 : offered[i - 1]) ? 1 : 0;
        EXPECT_EQ(services.CallsStartingWith({"SetDisplayMode"}).size(), steps);
    }
    // The desktop is asked at each press: a monitor changed while playing counts.
    RecordingServices services;
    services.desktopSize = {1024, 768};
    PelamiraAppListener listener;
    services.events = {Key(Qel::ButtonPressed, "F11")};
    listener.OnUpdate(10);
    EXPECT_EQ(listener.GetWindowModes().GetPresetIndex(), 0);
    services.desktopSize = {1920, 1200};
    services.events = {Key(Qel::ButtonPressed, "F11")};
    listener.OnUpdate(10);
    EXPECT_EQ(listener.GetWindowModes().GetPresetIndex(), 1);
    // A window that no longer fits gives way to the first.
    services.desktopSize = {1280, 1024};
    services.events = {Key(Qel::ButtonPressed, "F11")};
    listener.OnUpdate(10);
    EXPECT_EQ(listener.GetWindowModes().GetPresetIndex(), 2);
    services.desktopSize = {1024, 768};
    services.events = {Key(Qel::ButtonPressed, "F11")};
    listener.OnUpdate(10);
    EXPECT_EQ(listener.GetWindowModes().GetPresetIndex(), 0);
}

TEST(WindowModesTest, ARefusedFullScreenSizesTheViewForTheWindowThereIs)
{
    // No window manager: the system says yes to a 1280 x 1024 full screen and keeps the 1024 x 768
    // window. The view fits that window, the game counts as windowed, and F12 asks again.
    RecordingServices services;
    services.desktopSize = {1280, 1024};
    services.windowSize = {1024, 768};
    services.refusesFullscreen = true;
    GameTest::LogRecorder log;
    PelamiraAppListener listener;
    services.events = {Key(Qel::ButtonPressed, "F12")};
    listener.OnUpdate(10);
    EXPECT_FALSE(listener.GetWindowModes().IsFullscreen());
    EXPECT_EQ(services.CallsStartingWith({"SetDisplayMode", "SetViewRectangle"}),
              (std::vector<std::string>{"SetDisplayMode 1280x1024 full screen", "SetViewRectangle 0.0 0.0 1024.0 768.0"}));
    EXPECT_EQ(log.Text(), "Asked for a 1280x1024 full screen, got a 1024x768 window\n");

    services.calls.clear();
    services.refusesFullscreen = false;
    listener.OnUpdate(10);
    EXPECT_TRUE(listener.GetWindowModes().IsFullscreen());
    EXPECT_EQ(services.CallsStartingWith({"SetDisplayMode", "SetViewRectangle"}),
              (std::vector<std::string>{"SetDisplayMode 1280x1024 full screen", "SetViewRectangle 0.0 -25.6 1024.0 793.6"}));
}

TEST(WindowModesTest, F12SwitchesFullScreenAtTheDesktopSize)
{
    RecordingServices services;
    services.desktopSize = {1920, 1200};
    PelamiraAppListener listener;
    listener.GetWindowModes().SetPresetIndex(1);
    services.events = {Key(Qel::ButtonPressed, "F12")};
    listener.OnUpdate(10);
    EXPECT_TRUE(listener.GetWindowModes().IsFullscreen());
    // F11 in full screen does nothing.
    services.events = {Key(Qel::ButtonPressed, "F11")};
    listener.OnUpdate(10);
    services.events = {Key(Qel::ButtonPressed, "F12")};
    listener.OnUpdate(10);
    EXPECT_FALSE(listener.GetWindowModes().IsFullscreen());

    EXPECT_EQ(services.CallsStartingWith({"GetDesktopSize", "SetDisplayMode", "SetViewRectangle"}),
              (std::vector<std::string>{"GetDesktopSize", "SetDisplayMode 1920x1200 full screen",
                                        "SetViewRectangle -102.4 0.0 1126.4 768.0", "SetDisplayMode 1366x768 windowed",
                                        "SetViewRectangle -171.0 0.0 1195.0 768.0"}));
    EXPECT_EQ(listener.GetWindowModes().GetPresetIndex(), 1);
}

TEST(WindowModesTest, OnlyPressedWindowKeysOfTheKeyboardCount)
{
    RecordingServices services;
    services.desktopSize = {1920, 1080};
    PelamiraAppListener listener;
    services.events = {Key(Qel::ButtonReleased, "F11"), Key(Qel::ButtonRepeated, "F11"),
                       Key(Qel::ButtonPressed, "F11", "JOYSTICK"), Key(Qel::ButtonReleased, "F12"),
                       Key(Qel::ButtonPressed, "F10")};
    listener.OnUpdate(10);
    EXPECT_TRUE(services.CallsStartingWith({"SetDisplayMode", "GetDesktopSize"}).empty());
    // Two presses in one frame act twice.
    services.events = {Key(Qel::ButtonPressed, "F11"), Key(Qel::ButtonPressed, "F11")};
    listener.OnUpdate(10);
    EXPECT_EQ(listener.GetWindowModes().GetPresetIndex(), 2);
}

// A size the window system gives the window (a tiling window manager, a maximise, the user's drag)
// is drawn at and the view fitted to it at the next frame, once; a window wider or taller than any
// desktop draws at the widest or tallest desktop shape. The game's own sizes, and full screen, are
// not followed twice; a size given after them is.
TEST(WindowModesTest, ASizeTheWindowSystemGivesIsDrawnAtAndFittedOnce)
{
    struct Step {
        const char* what;
        Qel::IntVector2 area; // given from outside; none: as the steps before left it
        const char* key;      // a window key pressed in the frame, or none
        std::vector<std::string> calls;
    };
    const Step steps[] = {
        {"the game's first size", {}, "F11",
         {"SetDisplayMode 1366x768 windowed", "SetViewRectangle -171.0 0.0 1195.0 768.0"}},
        {"a frame later", {}, nullptr, {}},
        {"800 x 700 from outside", {800, 700}, nullptr,
         {"SetDrawingSize 800x700", "SetViewRectangle 0.0 -64.0 1024.0 832.0"}},
        {"the same size again", {800, 700}, nullptr, {}},
        {"wider than any desktop", {1600, 300}, nullptr,
         {"SetDrawingSize 1066x300", "SetViewRectangle -852.5 0.0 1876.5 768.0"}},
        {"taller than any desktop", {300, 900}, nullptr,
         {"SetDrawingSize 300x533", "SetViewRectangle 0.0 -525.7 1024.0 1293.7"}},
        {"F11 after it", {}, "F11", {"SetDisplayMode 1280x1024 windowed", "SetViewRectangle 0.0 -25.6 1024.0 793.6"}},
        {"F12 to full screen", {}, "F12",
         {"SetDisplayMode 1920x1200 full screen", "SetViewRectangle -102.4 0.0 1126.4 768.0"}},
        {"a size from outside in full screen", {1000, 900}, nullptr, {}},
        {"F12 back", {}, "F12", {"SetDisplayMode 1280x1024 windowed", "SetViewRectangle 0.0 -25.6 1024.0 793.6"}},
        {"1000 x 900 from outside", {1000, 900}, nullptr,
         {"SetDrawingSize 1000x900", "SetViewRectangle 0.0 -76.8 1024.0 844.8"}},
    };
    RecordingServices services;
    services.desktopSize = {1920, 1200};
    PelamiraAppListener listener;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        services.calls.clear();
        if (step.area.x > 0)
            services.windowArea = step.area;
        services.events.clear();
        if (step.key)
            services.events = {Key(Qel::ButtonPressed, step.key)};
        listener.OnUpdate(10);
        EXPECT_EQ(services.CallsStartingWith({"SetDisplayMode", "SetDrawingSize", "SetViewRectangle"}), step.calls);
    }
}

TEST(ScreenQueueTest, QueuedScreensGoInFrontAtTheNextUpdate)
{
    RecordingServices services;
    PelamiraAppListener listener;
    services.rootScene->GetChildren().Add(NamedScene("Old"));
    listener.PostScreenCommand(NamedScene("First"));
    listener.PostScreenCommand(nullptr);
    listener.PostScreenCommand(NamedScene("Second"));
    EXPECT_EQ(ChildNames(*services.rootScene), std::vector<std::string>{"Old"});
    listener.OnUpdate(10);
    EXPECT_EQ(ChildNames(*services.rootScene), (std::vector<std::string>{"Second", "First", "Old"}));
    EXPECT_EQ(services.rootScene->GetChildren().Get(0)->GetParent(), services.rootScene.get());
    listener.OnUpdate(10);
    EXPECT_EQ(services.rootScene->GetChildren().GetCount(), 3u);
}

TEST(ScreenQueueTest, TheDebugWindowStaysOnTop)
{
    RecordingServices services;
    services.hasDebugWindow = true;
    PelamiraAppListener listener;
    services.rootScene->GetChildren().Add(NamedScene("Old"));
    listener.CreateDebugWindow();
    listener.CreateDebugWindow(); // once only
    EXPECT_EQ(services.CallsStartingWith({"CreateDebugWindow"}).size(), 1u);
    listener.PostScreenCommand(NamedScene("New"));
    listener.OnUpdate(10);
    EXPECT_EQ(ChildNames(*services.rootScene), (std::vector<std::string>{"DebugWindow", "New", "Old"}));
}

TEST(ScreenQueueTest, ScreensStillQueuedAreDeletedWithTheListener)
{
    RecordingServices services;
    auto listener = std::make_unique<PelamiraAppListener>();
    listener->PostScreenCommand(NamedScene("Never shown"));
    listener.reset(); // the leak checker would see a lost screen
    EXPECT_EQ(services.rootScene->GetChildren().GetCount(), 0u);
}

// A screen taken away while it waits never shows; one under the root goes at the end of the update;
// one the root has deleted already (as the game's end deletes every screen) is left alone, which
// the sanitized build would catch otherwise.
TEST(ScreenQueueTest, AWithdrawnScreenGoesWhereverItIs)
{
    RecordingServices services;
    PelamiraAppListener listener;
    Qel::Scene* waiting = NamedScene("Waiting");
    Qel::Scene* shown = NamedScene("Shown");
    Qel::Scene* deleted = NamedScene("Deleted");
    listener.PostScreenCommand(shown);
    listener.PostScreenCommand(deleted);
    listener.OnUpdate(10);
    listener.PostScreenCommand(waiting);

    listener.WithdrawScreen(waiting);
    listener.WithdrawScreen(shown);
    EXPECT_TRUE(shown->IsQueuedForDeletion());
    services.rootScene->GetChildren().Erase(deleted);
    listener.WithdrawScreen(deleted);
    listener.WithdrawScreen(nullptr);
    Qel::Actor::DeleteQueuedActors();
    listener.OnUpdate(10);
    EXPECT_EQ(services.rootScene->GetChildren().GetCount(), 0u);
}

TEST(DebugWindowTest, TakesTheLogAndTheLowerHalfOfTheView)
{
    RecordingServices services;
    PelamiraAppListener listener;
    listener.OnLogMessage("before\n");
    services.hasDebugWindow = true;
    listener.CreateDebugWindow();
    listener.OnLogMessage("after\n");
    EXPECT_EQ(services.CallsStartingWith({"AddDebugText"}), std::vector<std::string>{"AddDebugText after\n"});

    services.view = Qel::Aabb2(-171.3f, 0.0f, 1195.3f, 768.0f);
    listener.OnUpdate(10);
    const Qel::Graphic* window = listener.GetDebugWindow();
    EXPECT_NEAR(window->GetPosition().x, -161.3f, 1e-2f);
    EXPECT_NEAR(window->GetPosition().y, 384.0f, 1e-3f);
    EXPECT_NEAR(window->GetSize().x, 1346.6f, 1e-2f);
    EXPECT_NEAR(window->GetSize().y, 374.0f, 1e-3f);

    listener.ForgetDebugWindow();
    listener.OnLogMessage("gone\n");
    EXPECT_EQ(services.CallsStartingWith({"AddDebugText"}).size(), 1u);
}

TEST(ListenerTest, CloseQuitsAndEveryFrameUpdatesTheSoundManager)
{
    RecordingServices services;
    PelamiraAppListener listener;
    listener.OnUpdate(16);
    listener.OnUpdate(33);
    listener.OnClose();
    EXPECT_EQ(services.calls, (std::vector<std::string>{"UpdateSoundManager 16", "UpdateSoundManager 33", "Quit"}));
}

TEST(JoystickCursorTest, StickTakesOverPastAThresholdAndKeepsMovingBelowIt)
{
    struct Step {
        bool connected;
        bool cursorVisible;
        float x;
        float y;
        int milliseconds;
        bool active;          // the stick moves the pointer afterwards
        const char* movement; // the pointer movement of this frame, or null for none
    };
    const Step steps[] = {
        {true, true, 0.75f, 0.5f, 10, false, nullptr},      // 0.25 off the centre: not yet
        {true, true, 0.5f, 0.8125f, 10, true, "0 6"},       // 0.3125: takes over, 6.25 pixels
        {true, true, 0.625f, 0.5f, 10, true, "2 0"},        // 0.125 keeps it moving, 2.5 pixels
        {true, true, 0.5625f, 0.5f, 10, true, nullptr},     // 0.0625 is too little to move
        {true, true, 0.375f, 0.5f, 10, true, "-2 0"},       // fractions add up: 0.5 - 2.5
        {true, false, 1.0f, 1.0f, 10, false, nullptr},      // pointer hidden (steering): let go
        {true, true, 0.625f, 0.5f, 10, false, nullptr},     // must be pushed past 0.3 again
        {true, true, 0.0f, 0.0f, 10, true, "-10 -9"},       // full deflection; 0.25 was left over
        {false, true, 0.0f, 0.0f, 10, false, nullptr},      // stick unplugged
    };
    RecordingServices services;
    PelamiraAppListener listener;
    for (const Step& s : steps) {
        SCOPED_TRACE(Qel::Sprintf("stick %.2f %.2f", s.x, s.y));
        services.calls.clear();
        services.joystickConnected = s.connected;
        services.cursorVisible = s.cursorVisible;
        services.joystickX = s.x;
        services.joystickY = s.y;
        listener.OnUpdate(s.milliseconds);
        EXPECT_EQ(listener.IsJoystickCursorActive(), s.active);
        const std::vector<std::string> moves = services.CallsStartingWith({"MoveSystemCursor"});
        if (s.movement)
            EXPECT_EQ(moves, std::vector<std::string>{std::string("MoveSystemCursor ") + s.movement});
        else
            EXPECT_TRUE(moves.empty()) << moves.front();
    }
}
