// The application's frame steps on recording subsystems: initialisation, the order of update and
// render, the clamped frame delta, the statistics overlay, the media-error screen, the skin, and
// the listener's slots.

#include "ApplicationTestSupport.h"
#include "SceneTestSupport.h"
#include "ScopedVariable.h"
#include "TempFolder.h"

#include "QelEngine/Common/Actor.h"
#include "QelEngine/Common/BundleSystem.h"
#include "QelEngine/Common/CursorManager.h"
#include "QelEngine/Common/FocusNavigator.h"
#include "QelEngine/Common/Scene.h"
#include "QelEngine/Common/VarManager.h"
#include "QelEngine/PyraSources/Common/FontSystem.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <regex>

namespace ApplicationTests {

using namespace Qel;
using QelTest::ApplicationTest;
using QelTest::Log;
using ::testing::ElementsAre;

class Field : public RTTIClass<Field, Control> {
public:
    static constexpr std::string_view ClassName = "ApplicationTests::Field";
    Field() { SetFocusable(true); }
};

TEST_F(ApplicationTest, InitializeBringsUpTheSubsystemsInOrderAndSizesTheRootToTheWindow)
{
    EXPECT_TRUE(app->screenRectangle.IsEmpty());
    app->Initialize();
    // The window's context starts with two frames cleared to black.
    EXPECT_THAT(log, ElementsAre("video enumerate", "renderer initialize", "window create", "begin frame",
                                 "clear FF000000", "end frame", "begin frame", "clear FF000000", "end frame"));
    EXPECT_EQ(&FontSubsystem::Get().GetDefaultFont(), FontSubsystem::Get().LoadFont(FontSystem::SystemFontName));
    ASSERT_TRUE(app->localization);
    EXPECT_TRUE(app->IsInitialized());
    ASSERT_TRUE(app->rootScene && app->skinScene && app->focusNavigator && app->cursorManager);
    EXPECT_EQ(app->rootScene->GetSize(), Vector2(640.0f, 480.0f));
    EXPECT_EQ(app->screenRectangle, Aabb2(0.0f, 0.0f, 640.0f, 480.0f));
    EXPECT_EQ(app->GetViewRectangle(), app->screenRectangle);

    log.clear();
    app.reset();
    // The subsystems were the test's: the application leaves them as they are.
    EXPECT_TRUE(log.empty()) << log.front();
    EXPECT_EQ(VideoSubsystem::GetIfExists(), video);
    EXPECT_EQ(RendererSubsystem::GetIfExists(), renderer);
    EXPECT_EQ(GameRenderWindowSubsystem::GetIfExists(), window);
    EXPECT_EQ(FontSubsystem::GetIfExists(), fonts);
    EXPECT_TRUE(FontSubsystem::Get().LoadFont(FontSystem::SystemFontName));
}

// What the application made itself it destroys, and only that. Here it makes the window and the
// fonts.
TEST_F(ApplicationTest, DestroysOnlyTheSubsystemsItCreated)
{
    GameRenderWindowSubsystem::Destroy();
    FontSubsystem::Destroy();
    window = nullptr;
    fonts = nullptr;
    app->Initialize();
    GameRenderWindow* own = GameRenderWindowSubsystem::GetIfExists();
    ASSERT_NE(own, nullptr);
    ASSERT_NE(FontSubsystem::GetIfExists(), nullptr);

    log.clear();
    app.reset();
    EXPECT_TRUE(log.empty()) << log.front();
    EXPECT_EQ(GameRenderWindowSubsystem::GetIfExists(), nullptr);
    EXPECT_EQ(FontSubsystem::GetIfExists(), nullptr);
    EXPECT_EQ(VideoSubsystem::GetIfExists(), video);
    EXPECT_EQ(RendererSubsystem::GetIfExists(), renderer);
}

// One frame: the cursor under the pointer (asked from the first child on, up to the first that has
// one), the root advancing (last child first), the listener, the render window; then drawing
// between the renderer's begin and end (last child first, so the first is on top), acquiring
// first and releasing last (first child first).
TEST_F(ApplicationTest, AFrameUpdatesThenRendersInItsOrder)
{
    Initialize();
    QelTest::ListenerRecorder listener(log);
    app->SetListener(&listener);
    QelTest::StepRecorder* first = AddRecorder("first");
    AddRecorder("second");
    first->cursor = 7;
    app->rootScene->Advance(0); // settles the children, which are hidden until their first update
    log.clear();

    clock.AdvanceMs(16);
    app->Update();
    app->Render();
    EXPECT_THAT(log, ElementsAre("first cursor 0", "second update 16", "first update 16",
                                 "listener update 16", "window update 16", "first acquire", "second acquire",
                                 "begin frame", "clear FF000000", "projection 0 0 640 480", "second render",
                                 "first render", "end frame", "first release", "second release"));
    EXPECT_EQ(app->cursorManager->GetActiveCursor(0), 7);
    EXPECT_TRUE(app->HasRenderingStarted());
    app->SetListener(nullptr);
}

TEST_F(ApplicationTest, TheFrameDeltaIsClampedTo49MsExceptInToolMode)
{
    Initialize();
    QelTest::ListenerRecorder listener(log);
    app->SetListener(&listener);
    AddRecorder("actor");
    app->rootScene->Advance(0);

    // A slow frame, or the first one after a pause, advances the game by 49 ms.
    log.clear();
    clock.AdvanceMs(500);
    app->Update();
    EXPECT_EQ(app->GetFrameDelta(), 49);
    EXPECT_THAT(log, ElementsAre("actor cursor 0", "actor update 49", "listener update 49", "window update 49"));

    // In tool mode the whole time goes through, in steps of at most 49 ms.
    Actor::SetToolMode(1);
    log.clear();
    clock.AdvanceMs(500);
    app->Update();
    Actor::SetToolMode(0);
    EXPECT_EQ(app->GetFrameDelta(), 500);
    Log expected{"actor cursor 0"};
    expected.insert(expected.end(), 10, "actor update 49");
    expected.push_back("actor update 10");
    expected.push_back("listener update 500");
    expected.push_back("window update 500");
    EXPECT_EQ(log, expected);
    app->SetListener(nullptr);
}

TEST_F(ApplicationTest, TheRootIsProjectedThroughTheViewRectangleOnTheBackgroundColour)
{
    Initialize();
    app->SetViewRectangle(Aabb2(-171.25f, 0.0f, 1195.25f, 768.0f));
    app->backgroundColor = Color(0xFF102030u);
    app->Render();
    EXPECT_THAT(log, ElementsAre("begin frame", "clear FF102030", "projection -171.25 0 1195.25 768", "end frame"));

    log.clear();
    app->SetDisplayMode(1024, 768, true);
    EXPECT_THAT(log, ElementsAre("window mode 1024x768 full"));
    EXPECT_EQ(app->screenRectangle, Aabb2(0.0f, 0.0f, 1024.0f, 768.0f));
}

TEST_F(ApplicationTest, TheScreenRectangleIsTheWindowTheSystemGave)
{
    Initialize();
    window->refusesFullscreen = true;
    app->SetDisplayMode(1280, 1024, true);
    EXPECT_EQ(app->screenRectangle, Aabb2(0.0f, 0.0f, 640.0f, 480.0f)) << "full screen refused: the window stays";
    app->SetDisplayMode(800, 600, false);
    EXPECT_EQ(app->screenRectangle, Aabb2(0.0f, 0.0f, 800.0f, 600.0f));
}

TEST_F(ApplicationTest, StatisticsTextPerMode)
{
    Initialize();
    AddRecorder("a");
    AddRecorder("b");
    app->statisticsMode = Application::StatisticsNone;
    EXPECT_EQ(app->BuildStatisticsText(), "");
    app->statisticsMode = Application::StatisticsFrameRate;
    EXPECT_EQ(app->BuildStatisticsText(), "FPS: -1\n");

    app->statisticsMode = Application::StatisticsFull;
    clock.AdvanceMs(20);
    app->Update();
    const std::string text = app->BuildStatisticsText();
    const std::regex full("Actors: 3 / [0-9]+\n"
                          "Threads: 0\n"
                          "Memory: [0-9]+\\.[0-9]{2} of [0-9]+\\.[0-9] Mb\n"
                          "Textures: [0-9]+\\.[0-9]{2} of 256\\.0 Mb\n"
                          "Sounds: [0-9]+\\.[0-9] of [0-9]+\\.[0-9] Mb\n"
                          "(Joystick: [01], [01], [01], [01], [01], [01], [01], [01]\n)?"
                          "Draw calls: 0\n"
                          "FPS: -1, ms: 20\n");
    EXPECT_TRUE(std::regex_match(text, full)) << text;
}

// The entries of a frame's log between two of its entries, neither included.
Log Between(const Log& log, const std::string& from, const std::string& to)
{
    const auto begin = std::find(log.begin(), log.end(), from);
    const auto end = std::find(begin, log.end(), to);
    return begin == log.end() ? Log{} : Log(begin + 1, end);
}

TEST_F(ApplicationTest, TheOverlayDrawsItsTextOverTheSceneWithAlphaBlending)
{
    Initialize();
    app->statisticsVisible = true;
    app->statisticsMode = Application::StatisticsFrameRate;
    app->Render();
    // A glyph for each of the six characters of "FPS: -1" that show (the space may be drawn or
    // not); the first sits inside the screen shrunk by 3.
    const Log overlay = Between(log, "projection 0 0 640 480", "end frame");
    ASSERT_GE(overlay.size(), 8u);
    ASSERT_LE(overlay.size(), 9u);
    EXPECT_EQ(overlay[0], "blend on");
    EXPECT_EQ(overlay[1], "blend factors 4 5");
    for (size_t i = 2; i < overlay.size(); ++i)
        EXPECT_EQ(overlay[i].rfind("glyph at ", 0), 0u) << overlay[i];
    float x = 0.0f, y = 0.0f;
    ASSERT_EQ(std::sscanf(overlay[2].c_str(), "glyph at %f %f", &x, &y), 2) << overlay[2];
    EXPECT_GE(x, 3.0f);
    EXPECT_GE(y, 3.0f);
    EXPECT_LT(x, 8.0f);
    EXPECT_LT(y, 17.0f);

    app->statisticsVisible = false;
    log.clear();
    app->Render();
    EXPECT_THAT(log, ElementsAre("begin frame", "clear FF000000", "projection 0 0 640 480", "end frame"));
}

TEST_F(ApplicationTest, AMediaErrorShowsItsScreenAndHoldsTheGameBack)
{
    Initialize();
    QelTest::ListenerRecorder listener(log);
    app->SetListener(&listener);
    AddRecorder("actor");
    app->rootScene->Advance(0);

    for (int32_t code : {-23, -5, -1}) {
        app->mediaError = code;
        log.clear();
        clock.AdvanceMs(10);
        app->Update();
        app->Render();
        // The update stops before the root advances; the frame shows only the message, centred in
        // the window less its margins.
        ASSERT_GE(log.size(), 5u);
        EXPECT_THAT(Log(log.begin(), log.begin() + 4),
                    ElementsAre("actor cursor 0", "projection 0 0 640 480", "begin frame", "clear FF000000"));
        EXPECT_EQ(log.back(), "end frame");
        const Log glyphs = Between(log, "clear FF000000", "end frame");
        ASSERT_FALSE(glyphs.empty());
        for (const std::string& glyph : glyphs) {
            float x = 0.0f, y = 0.0f;
            ASSERT_EQ(std::sscanf(glyph.c_str(), "glyph at %f %f", &x, &y), 2) << glyph;
            EXPECT_GE(x, 40.0f);
            EXPECT_LT(x, 600.0f);
            EXPECT_GE(y, 30.0f);
            EXPECT_LT(y, 450.0f);
        }
    }
    app->mediaError = 0;
    EXPECT_FALSE(app->HandleMediaError());
    app->SetListener(nullptr);
}

TEST(ApplicationMediaError, MessagePerCode)
{
    const QelTest::ScopedVariable productName("ProductName", "Pelamira");
    EXPECT_EQ(Application::MediaErrorMessage(-23),
              "The disc could not be read. Refer to the Wii Operations Manual for details.");
    EXPECT_EQ(Application::MediaErrorMessage(-5), "Please insert the Pelamira disc.");
    EXPECT_EQ(Application::MediaErrorMessage(-4), "Please insert the Pelamira disc.");
    EXPECT_EQ(Application::MediaErrorMessage(-1), "Unknown media error");
    EXPECT_EQ(Application::MediaErrorMessage(7), "Unknown media error");
}

TEST_F(ApplicationTest, ClearingTheRootAndTheCursorsAndResettingTheFocus)
{
    Initialize();
    AddRecorder("a");
    auto* control = QelTest::AddChild<Field>(*app->rootScene, "c");
    app->rootScene->Advance(0);
    app->focusNavigator->SetFocus(control);
    EXPECT_EQ(app->focusNavigator->GetFocus(), control);
    app->ResetFocus();
    EXPECT_EQ(app->focusNavigator->GetFocus(), nullptr);
    app->ClearRootScene();
    EXPECT_EQ(app->rootScene->GetChildren().GetCount(), 0u);
    app->ClearCursors();
    EXPECT_EQ(app->cursorManager->GetRegisteredCount(), 0);
}

TEST_F(ApplicationTest, TheSkinMustBeAScene)
{
    QelTest::TempFolder data;
    data.Write("AppTestSkin/Default.skin", "\"Qel::Scene\" {\n\tName \"Cursors\"\n}\n");
    data.Write("AppTestSkin/Plain.skin", "\"Qel::Graphic\" {\n\tName \"NotAScene\"\n}\n");
    BundleSystem::Instance().MountPlainBundle(data.Path());
    Initialize();
    app->LoadSkin("AppTestSkin", "Default.skin");
    ASSERT_TRUE(app->skinScene);
    EXPECT_EQ(app->skinScene->GetName(), "Cursors");
    EXPECT_EQ(app->skinPath, "AppTestSkin/Default.skin");
    // What the file holds is named with the file and the line, as the scene reader names damage.
    EXPECT_DEATH(app->LoadSkin("AppTestSkin", "Plain.skin"),
                 "Failed to load skin: the file holds a Qel::Graphic, not a Qel::Scene\n File: AppTestSkin/Plain\\.skin, line 1");
    EXPECT_DEATH(app->LoadSkin("AppTestSkin", "Missing.skin"),
                 "Failed to load skin: AppTestSkin/Missing\\.skin does not exist");
}

TEST_F(ApplicationTest, FrameStepsBeforeInitializePanic)
{
    EXPECT_DEATH(app->Update(), "Panic error in file .*:\n  Application is not initialized");
    EXPECT_DEATH(app->Render(), "Application is not initialized");
    EXPECT_DEATH(app->UpdateInput(), "Application is not initialized");
    EXPECT_DEATH(app->LoadSkin("Skin", "Default.skin"), "Application is not initialized");
}

// The listener's operations sit in the vtable in this order after the destructor's two entries.
TEST(ApplicationListenerTest, SlotOrder)
{
    const auto slot = [](auto member) {
        uintptr_t word = 0;
        std::memcpy(&word, &member, sizeof word);
        return int((word - 1) / sizeof(void*)); // a virtual member pointer holds 1 + its vtable offset
    };
    EXPECT_EQ(slot(&ApplicationListener::OnUpdate), 2);
    EXPECT_EQ(slot(&ApplicationListener::OnClose), 3);
    EXPECT_EQ(slot(&ApplicationListener::OnActivate), 4);
    EXPECT_EQ(slot(&ApplicationListener::OnFatalError), 5);
    EXPECT_EQ(slot(&ApplicationListener::OnLogMessage), 6);
    EXPECT_EQ(slot(&ApplicationListener::OnInputDevicesChanged), 7);
}

} // namespace ApplicationTests
