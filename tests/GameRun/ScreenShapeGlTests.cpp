// The game's screens in windows and full screens of every shape the window sizes give, as a player
// gets them: the game runs on one monitor of the shape's size (GameDriver's desktop display), F11
// steps the window to the shape and F12 switches to full screen and back. Every screen and dialog
// on the way is drawn twice, on two clear colours: a pixel that differs between the two shows the
// clear colour, a band of nothing beside the screen. The menu, the trophies, the helper dialog and
// a level are golden pictures at each shape (at half size), the window's and the full screen's the
// same picture (a level, which moves by itself, has one of each). And F11 steps through the window
// sizes that fit the monitor, on monitors of four sizes, and a window the window system gives a
// size of its own is filled at that size too; a level so sized at every shape from 32:9 to 9:16
// keeps its heads-up display to the view's edges and shows nothing past its own.

#include "GameRun/GameRuns.h"

#include "Support/ActorMarkers.h"
#include "Support/DemoScreen.h"

#include "src/Common/GameUtils.h"
#include "src/Common/Layer.h"
#include "src/Common/TileGrid.h"
#include "src/Game/HelperState.h"
#include "src/Game/Screens/ChooseHelperDialog.h"
#include "src/Game/Screens/HelpDialog.h"
#include "src/Game/Screens/IngameMapScreen.h"
#include "src/Game/PelamiraAppListener.h"
#include "src/Game/WindowModes.h"

#include "QelEngine/Common/Application.h"
#include "QelEngine/Common/Graphic.h"
#include "QelEngine/PyraSources/Common/GameRenderWindow.h"
#include "QelEngine/PyraSources/Common/PlatformRenderer.h"

#include "Host/Os/SdlEvents.h"
#include "Host/Os/Window.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace GameTest::GameRuns;

namespace ScreenShapeTests {

constexpr int kTab = 0x09;
constexpr int kF11 = 0x7A;
constexpr int kF12 = 0x7B;

struct Size {
    int width = 0;
    int height = 0;
    bool operator==(const Size&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Size& size)
{
    return out << size.width << "x" << size.height;
}

Size WindowSize()
{
    const Qel::GameRenderWindow& window = Qel::GameRenderWindowSubsystem::Get();
    return {window.GetWidth(), window.GetHeight()};
}

bool IsFramed()
{
    const Host::Os::Window* handle = Qel::GameRenderWindowSubsystem::Get().GetHandle();
    return handle && handle->IsFramed();
}


// Halves a picture, each pixel the mean of four.
GameTest::Picture Halved(const GameDriver::Picture& frame)
{
    GameTest::Picture half;
    half.width = frame.width / 2;
    half.height = frame.height / 2;
    half.pixels.resize(size_t(half.width) * size_t(half.height));
    for (int y = 0; y < half.height; ++y)
        for (int x = 0; x < half.width; ++x) {
            uint32_t pixel = 0xFF000000u;
            for (int shift = 0; shift < 24; shift += 8) {
                uint32_t sum = 0;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx)
                        sum += frame.pixels[size_t(2 * y + dy) * size_t(frame.width) + size_t(2 * x + dx)] >> shift &
                               0xFF;
                pixel |= ((sum + 2) / 4) << shift;
            }
            half.pixels[size_t(y) * size_t(half.width) + size_t(x)] = pixel;
        }
    return half;
}

// One run of the game at one shape: takes the window there and checks the screens in front.
class ShapeRun {
public:
    ShapeRun(GameDriver& game, const char* name, Size size) : m_game(game), m_name(name), m_size(size) {}

    // F11 until the window has the shape's size: at most once round the sizes.
    void StepTheWindowToTheShape()
    {
        for (int press = 0; press < 3 && WindowSize() != m_size; ++press)
            m_game.Key(kF11);
        ASSERT_EQ(WindowSize(), m_size) << "F11 never gave the window the shape's size";
        ASSERT_FALSE(Qel::GameRenderWindowSubsystem::Get().IsFullscreen());
    }

    // The screen in front as it stands, in the window and full screen: neither shows the clear
    // colour anywhere; with a golden picture's name, both are that picture. A screen that moves by
    // itself (a level) has moved by the switch: its full screen has a picture of its own.
    void Check(const std::string& what, const char* golden = nullptr, bool movesByItself = false)
    {
        ASSERT_EQ(WindowSize(), m_size) << what;
        const GameDriver::Picture window = DrawnWhole(what + " in a window");
        SwitchFullScreen(true);
        const GameDriver::Picture full = DrawnWhole(what + " full screen");
        SwitchFullScreen(false);
        if (!golden)
            return;
        const std::string name = std::string("Shape") + m_name + golden;
        Compare(Halved(window), name, what + " in a window");
        Compare(Halved(full), movesByItself ? name + "FullScreen" : name, what + " full screen");
    }

    // The frame drawn on the clear colour and again on another: a pixel that differs shows the
    // clear colour through, which is a failure naming where. The frame on the clear colour.
    GameDriver::Picture DrawnWhole(const std::string& what)
    {
        Qel::Application& app = Qel::Application::Instance();
        const Qel::Color clear = app.backgroundColor;
        app.backgroundColor = Qel::Color(0xFFFF00FFu);
        const GameDriver::Picture marked = Settled(what);
        app.backgroundColor = clear;
        GameDriver::Picture shown = Settled(what);
        EXPECT_EQ(shown.width, m_size.width) << what;
        EXPECT_EQ(shown.height, m_size.height) << what;
        int count = 0;
        int left = shown.width, top = shown.height, right = -1, bottom = -1;
        for (int y = 0; y < shown.height; ++y)
            for (int x = 0; x < shown.width; ++x) {
                const size_t i = size_t(y) * size_t(shown.width) + size_t(x);
                if (i >= marked.pixels.size() || marked.pixels[i] == shown.pixels[i])
                    continue;
                ++count;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        EXPECT_EQ(count, 0) << what << " at " << m_size << " shows the clear colour in " << count
                            << " pixels between " << left << ", " << top << " and " << right << ", " << bottom;
        // A folder named by QEL_SHAPE_FRAMES receives every frame checked, to be looked at, and
        // the frame on the other colour of one that failed.
        if (const char* folder = std::getenv("QEL_SHAPE_FRAMES")) {
            const std::string path = std::string(folder) + "/" + m_name + " " + what;
            WritePicture(shown, path + ".png");
            if (count > 0)
                WritePicture(marked, path + " on another clear colour.png");
        }
        return shown;
    }

    // Each channel within a tolerance, all but a small share of the pixels; missing, or with
    // QEL_UPDATE_GOLDEN=1, the picture is written instead, to be looked at and committed.
    static void Compare(const GameTest::Picture& frame, const std::string& name, const std::string& what)
    {
        const std::string golden = std::string(QEL_TEST_DATA_DIR) + "/golden/" + name + ".png";
        const char* update = std::getenv("QEL_UPDATE_GOLDEN");
        if ((update && std::string(update) == "1") || !std::filesystem::exists(golden)) {
            ASSERT_TRUE(frame.Write(golden)) << golden;
            std::cout << "Wrote the golden picture " << golden << "; look at it and commit it\n";
            return;
        }
        GameTest::Picture expected;
        ASSERT_TRUE(expected.Read(golden)) << golden;
        ASSERT_EQ(expected.width, frame.width) << golden;
        ASSERT_EQ(expected.height, frame.height) << golden;
        const int allowed = int(GameTest::GameRunChecks::kDifferingShare * frame.width * frame.height);
        const int differing = GameTest::GameRunChecks::CountDiffering(frame, expected);
        if (differing > allowed) {
            const std::string actual = ::testing::TempDir() + name + ".actual.png";
            frame.Write(actual);
            ADD_FAILURE() << what << ": " << differing << " pixels differ from " << golden << "; the frame is in "
                          << actual;
        }
    }

private:
    // F12 as a player presses it, in two frames of a millisecond each, so that the picture of the
    // full screen is of the same moment as the window's.
    void SwitchFullScreen(bool on)
    {
        m_game.KeyDown(kF12);
        m_game.Frame(1);
        m_game.KeyUp(kF12);
        m_game.Frame(1);
        EXPECT_EQ(Qel::GameRenderWindowSubsystem::Get().IsFullscreen(), on);
        EXPECT_EQ(WindowSize(), m_size) << "the desktop's size";
    }

    // The frame drawn until it comes out the same three times running, so that a screen still
    // settling after it came in or after a switch of the display mode is not taken halfway.
    GameDriver::Picture Settled(const std::string& what)
    {
        Qel::Application& app = Qel::Application::Instance();
        app.Render();
        GameDriver::Picture last = m_game.Capture(what);
        int same = 0;
        for (int tries = 0; tries < 100 && same < 2; ++tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            app.Render();
            GameDriver::Picture next = m_game.Capture(what);
            same = next.pixels == last.pixels ? same + 1 : 0;
            last = std::move(next);
        }
        EXPECT_EQ(same, 2) << what << " came out otherwise at every drawing";
        return last;
    }

    static void WritePicture(const GameDriver::Picture& frame, const std::string& path)
    {
        GameTest::Picture picture;
        picture.width = frame.width;
        picture.height = frame.height;
        picture.pixels = frame.pixels;
        picture.Write(path);
    }

    GameDriver& m_game;
    const char* m_name;
    Size m_size;
};

// Every screen and dialog a player meets from the splash to a level and its results, and the
// opening cut scene of a new player, checked at the shape.
void EveryScreenAtTheShape(const char* name, Size size)
{
    GameDriver::Options options;
    options.desktopWidth = size.width;
    options.desktopHeight = size.height;
    options.desktopDisplay = true;
    options.beforeProfilesLoad = &WriteScoutPlayer;
    const int code = GameDriver::Run(options, [&](GameDriver& game) {
        // The screens are drawn where they are checked; the frames between need not be.
        game.draw = false;
        ShapeRun run(game, name, size);
        ASSERT_TRUE(game.RunUntil([&] { return game.Find<SplashScreen>() != nullptr; }, 100));
        run.StepTheWindowToTheShape();
        game.Frames(20);
        ASSERT_NE(game.Find<SplashScreen>(), nullptr);
        run.Check("the splash");
        game.Key(kSpace);
        auto* menu = game.WaitFor<MenuScreen>();
        ASSERT_NE(menu, nullptr) << game.LastError();
        run.Check("the menu", "Menu");

        ASSERT_TRUE(game.Press("btnProfiles")) << game.LastError();
        ASSERT_NE(game.WaitFor<ChoosePlayerDialog>(), nullptr) << game.LastError();
        run.Check("the players");
        ASSERT_TRUE(game.Press("btnNew")) << game.LastError();
        ASSERT_NE(game.WaitFor<NewPlayerDialog>(), nullptr) << game.LastError();
        run.Check("a new player's name");
        ASSERT_TRUE(game.Press("btnCancel")) << game.LastError();
        ASSERT_NE(game.WaitFor<ChoosePlayerDialog>(), nullptr) << game.LastError();
        ASSERT_TRUE(game.Press("btnOk")) << game.LastError();
        ASSERT_EQ(game.WaitFor<MenuScreen>(), menu) << game.LastError();

        ASSERT_TRUE(game.Press("btnOptions")) << game.LastError();
        ASSERT_NE(game.WaitFor<OptionsDialog>(), nullptr) << game.LastError();
        run.Check("the options");
        ASSERT_TRUE(game.Press("BtnCredits")) << game.LastError();
        ASSERT_NE(game.WaitFor<CreditsScreen>(), nullptr) << game.LastError();
        run.Check("the credits");
        ASSERT_TRUE(game.Press("btnClose")) << game.LastError();
        ASSERT_NE(game.WaitFor<OptionsDialog>(), nullptr) << game.LastError();
        ASSERT_TRUE(game.Press("BtnOk")) << game.LastError();
        ASSERT_EQ(game.WaitFor<MenuScreen>(), menu) << game.LastError();

        ASSERT_TRUE(game.Press("btnHelp")) << game.LastError();
        ASSERT_NE(game.WaitFor<HelpDialog>(), nullptr) << game.LastError();
        run.Check("the help");
        ASSERT_TRUE(game.Press("btnClose")) << game.LastError();
        ASSERT_EQ(game.WaitFor<MenuScreen>(), menu) << game.LastError();

        // The trophies, one described.
        ASSERT_TRUE(game.Press("btnTrophy")) << game.LastError();
        ASSERT_NE(game.WaitFor<AchievementsScreen>(), nullptr) << game.LastError();
        RestPointerOn(game, "GlowPower");
        game.Frames(40);
        run.Check("the trophies", "Trophies");
        ASSERT_TRUE(game.Press("btnClose")) << game.LastError();
        ASSERT_EQ(game.WaitFor<MenuScreen>(), menu) << game.LastError();

        ASSERT_TRUE(game.Press("btnClose")) << game.LastError();
        ASSERT_NE(game.WaitFor<ConfirmDialog>(), nullptr) << game.LastError();
        run.Check("the quit's confirmation");
        ASSERT_TRUE(game.Press("btnCancel")) << game.LastError();
        ASSERT_EQ(game.WaitFor<MenuScreen>(), menu) << game.LastError();

        // Play: the stage map, the helper dialog with the scout chosen and an upgrade it cannot
        // pay for, the level, its map and its menu, its results and the stage map over them.
        ASSERT_TRUE(game.Press("btnPlay")) << game.LastError();
        ASSERT_NE(game.WaitFor<MapScreen>(), nullptr) << game.LastError();
        run.Check("the stage map");
        ASSERT_TRUE(game.Press("BtnPlay")) << game.LastError();
        ASSERT_NE(game.WaitFor<ChooseHelperDialog>(), nullptr) << game.LastError();
        ASSERT_TRUE(game.Press("Friend4")) << game.LastError();
        game.Frames(20);
        RestPointerOn(game, "BtnUpgrade");
        game.MouseButton(true);
        game.Frame();
        game.MouseButton(false);
        game.Frames(10);
        run.Check("the helper dialog", "Helpers");
        ASSERT_TRUE(game.Press("BtnPlay")) << game.LastError();
        auto* screen = game.WaitFor<GameScreen>();
        ASSERT_NE(screen, nullptr) << game.LastError();
        run.Check("a level", "Level", true);
        game.Key(kTab);
        ASSERT_NE(game.WaitFor<IngameMapScreen>(), nullptr) << game.LastError();
        run.Check("the level's map");
        game.Key(kTab);
        ASSERT_TRUE(game.RunUntil([&] { return game.Front() == screen; })) << "the map did not close";
        game.Key(kEscape);
        ASSERT_NE(game.WaitFor<InGameMenuDialog>(), nullptr) << game.LastError();
        run.Check("the in-game menu");
        ASSERT_TRUE(game.Press("BtnResume")) << game.LastError();
        ASSERT_TRUE(game.RunUntil([&] { return game.Front() == screen; })) << "the game did not go on";
        ASSERT_NE(screen->GetLevel(), nullptr);
        screen->GetLevel()->Complete();
        ASSERT_TRUE(game.RunUntil([&] { return screen->GetLevel() == nullptr; })) << "the won level never ended";
        ASSERT_TRUE(game.RunUntil([&] {
            return dynamic_cast<GetAchievementDialog*>(game.Front()) || dynamic_cast<LevelCompleteDialog*>(game.Front());
        }));
        if (game.WaitFor<GetAchievementDialog>(500))
            run.Check("an achievement");
        for (int i = 0; i < 30 && game.WaitFor<GetAchievementDialog>(500); ++i) {
            ASSERT_TRUE(game.Press("BtnOk")) << game.LastError();
            game.Frames(20);
        }
        ASSERT_NE(game.WaitFor<LevelCompleteDialog>(), nullptr) << game.LastError();
        run.Check("the results");
        ASSERT_TRUE(game.Press("BtnSelect")) << game.LastError();
        ASSERT_NE(game.WaitFor<MapScreen>(), nullptr) << game.LastError();
        run.Check("the stage map over the results");
        ASSERT_TRUE(game.Press("BtnBack")) << game.LastError();
        ASSERT_NE(game.WaitFor<LevelCompleteDialog>(), nullptr) << game.LastError();
        ASSERT_TRUE(game.Press("BtnContinue")) << game.LastError();
        // The helper dialog comes before the next level again.
        ASSERT_NE(game.WaitFor<ChooseHelperDialog>(), nullptr) << game.LastError();
        ASSERT_TRUE(game.Press("BtnPlay")) << game.LastError();
        ASSERT_TRUE(game.RunUntil([&] { return screen->GetLevel() && game.Front() == screen; }))
            << "the next level never started";
        game.Key(kEscape);
        ASSERT_NE(game.WaitFor<InGameMenuDialog>(), nullptr) << game.LastError();
        ASSERT_TRUE(game.Press("BtnClose")) << game.LastError();
        menu = game.WaitFor<MenuScreen>();
        ASSERT_NE(menu, nullptr) << game.LastError();

        // A new player's Play opens the story with its cut scene.
        ASSERT_TRUE(game.Press("btnProfiles")) << game.LastError();
        ASSERT_NE(game.WaitFor<ChoosePlayerDialog>(), nullptr) << game.LastError();
        ASSERT_TRUE(game.Press("btnNew")) << game.LastError();
        ASSERT_NE(game.WaitFor<NewPlayerDialog>(), nullptr) << game.LastError();
        game.Type("Fresh");
        ASSERT_TRUE(game.Press("btnOk")) << game.LastError();
        ASSERT_NE(game.WaitFor<ChoosePlayerDialog>(), nullptr) << game.LastError();
        ASSERT_TRUE(game.Press("btnOk")) << game.LastError();
        ASSERT_EQ(game.WaitFor<MenuScreen>(), menu) << game.LastError();
        ASSERT_TRUE(game.Press("btnPlay")) << game.LastError();
        ASSERT_NE(game.WaitFor<ComixScreen>(), nullptr) << game.LastError();
        run.Check("the opening cut scene");
    });
    EXPECT_EQ(code, 0);
}

// The window system gives the window a size of its own, as a tiling window manager, a maximise or
// the user's drag does; the game hears of it through the host's event in the next frame.
void SizeFromOutside(GameDriver& game, Size size)
{
    SDL_SetWindowSize(Qel::GameRenderWindowSubsystem::Get().GetHandle()->Native(), size.width, size.height);
    game.Frame();
}

// The screen in front, in a window of that size given from outside: the game draws at the window's
// size (at the widest or tallest desktop shape, for a window beyond them), the view fits it as it fits the
// window sizes F11 gives, and no pixel shows the clear colour.
void CheckFilled(GameDriver& game, const std::string& what, Size area, Size drawn)
{
    SCOPED_TRACE(what);
    const Host::Os::Window* handle = Qel::GameRenderWindowSubsystem::Get().GetHandle();
    const Host::Os::Rect client = handle->ClientRect();
    ASSERT_EQ((Size{client.width, client.height}), area) << "the window did not take the size";
    ASSERT_FALSE(Qel::GameRenderWindowSubsystem::Get().IsFullscreen());
    EXPECT_EQ(WindowSize(), drawn) << "the size the game draws at";
    EXPECT_EQ((Size{handle->BackBufferWidth(), handle->BackBufferHeight()}), drawn) << "the back buffer";
    const Qel::Aabb2 view = Qel::Application::Instance().GetViewRectangle();
    const Qel::Aabb2 expected = *LetterboxView(drawn.width, drawn.height);
    EXPECT_TRUE(view.min == expected.min && view.max == expected.max) << "the view";
    std::ostringstream name;
    name << area;
    ShapeRun(game, "sized from outside", drawn).DrawnWhole(what + " at " + name.str());
}

// What a node of the in-game screen shows, in the logical screen's units.
Qel::Aabb2 Shown(const GameScreen& screen, const char* node)
{
    return GetWorldBounds(*screen.GetChild(node, true));
}

// Within the box, and each of the two sides given by a corner (-1 the low side, 1 the high side,
// 0 none) no further than reach from the box's side.
::testing::AssertionResult StandsAt(const Qel::Aabb2& shown, const Qel::Aabb2& view, int cornerX, int cornerY)
{
    constexpr float kReach = 160.0f;
    std::ostringstream where;
    where << "shows at " << shown.min.x << ", " << shown.min.y << " .. " << shown.max.x << ", " << shown.max.y
          << " in the view " << view.min.x << ", " << view.min.y << " .. " << view.max.x << ", " << view.max.y;
    if (shown.IsEmpty() || shown.min.x < view.min.x || shown.min.y < view.min.y || shown.max.x > view.max.x ||
        shown.max.y > view.max.y)
        return ::testing::AssertionFailure() << "not whole in the view: " << where.str();
    const bool x = cornerX == 0 || (cornerX < 0 ? shown.min.x - view.min.x : view.max.x - shown.max.x) <= kReach;
    const bool y = cornerY == 0 || (cornerY < 0 ? shown.min.y - view.min.y : view.max.y - shown.max.y) <= kReach;
    if (!x || !y)
        return ::testing::AssertionFailure() << "away from its edge: " << where.str();
    return ::testing::AssertionSuccess();
}

} // namespace ScreenShapeTests

TEST(ScreenShapeGlTest, EveryScreenFillsAFourToThreeWindowAndFullScreen)
{
    ScreenShapeTests::EveryScreenAtTheShape("4x3", {1024, 768});
}

TEST(ScreenShapeGlTest, EveryScreenFillsASixteenToNineWindowAndFullScreen)
{
    ScreenShapeTests::EveryScreenAtTheShape("16x9", {1366, 768});
}

TEST(ScreenShapeGlTest, EveryScreenFillsAFiveToFourWindowAndFullScreen)
{
    ScreenShapeTests::EveryScreenAtTheShape("5x4", {1280, 1024});
}

// F11 on monitors of four sizes: the window steps through the sizes that fit the monitor, a size
// as large as the monitor without its frame, and stays where no other fits. The view follows.
// Every press says what it did where the game prints its notices (standard error), without the
// on-screen log of the cheats.
TEST(ScreenShapeGlTest, F11StepsThroughTheWindowSizesThatFitTheMonitor)
{
    using ScreenShapeTests::Size;
    struct Step {
        Size size; // after the press
        const char* said;
    };
    struct Case {
        Size monitor;
        Size start;
        std::vector<Step> steps;
    };
    const char* const kStays = "Window resolution stays 1024x768: no other size fits the 1024x768 screen\n";
    const char* const kFirst = "Window resolution 1 of 3: 1024x768 (4:3 aspect ratio)\n";
    const char* const kSecond = "Window resolution 2 of 3: 1366x768 (16:9 aspect ratio)\n";
    const char* const kThird = "Window resolution 3 of 3: 1280x1024 (5:4 aspect ratio)\n";
    const Case cases[] = {
        {{1024, 768}, {1024, 768}, {{{1024, 768}, kStays}, {{1024, 768}, kStays}}},
        {{1280, 1024}, {1024, 768}, {{{1280, 1024}, kThird}, {{1024, 768}, kFirst}, {{1280, 1024}, kThird}}},
        {{1366, 768}, {1024, 768}, {{{1366, 768}, kSecond}, {{1024, 768}, kFirst}, {{1366, 768}, kSecond}}},
        {{1920, 1200}, {1366, 768}, {{{1280, 1024}, kThird}, {{1024, 768}, kFirst}, {{1366, 768}, kSecond}}},
    };
    for (const Case& c : cases) {
        std::ostringstream monitor;
        monitor << c.monitor;
        SCOPED_TRACE("a monitor of " + monitor.str());
        GameDriver::Options options;
        options.desktopWidth = c.monitor.width;
        options.desktopHeight = c.monitor.height;
        options.desktopDisplay = true;
        const int code = GameDriver::Run(options, [&](GameDriver& game) {
            game.draw = false;
            ASSERT_TRUE(game.RunUntil([&] { return game.Find<SplashScreen>() != nullptr; }, 100));
            ASSERT_EQ(GetAppListener().GetDebugWindow(), nullptr) << "the game runs with the on-screen log";
            EXPECT_EQ(ScreenShapeTests::WindowSize(), c.start);
            for (const Step& step : c.steps) {
                testing::internal::CaptureStderr();
                game.Key(ScreenShapeTests::kF11);
                const std::string printed = testing::internal::GetCapturedStderr();
                EXPECT_NE(printed.find(step.said), std::string::npos) << "printed: " << printed;
                const Size size = ScreenShapeTests::WindowSize();
                EXPECT_EQ(size, step.size);
                EXPECT_EQ(ScreenShapeTests::IsFramed(), size.width < c.monitor.width && size.height < c.monitor.height)
                    << size;
                const Qel::Aabb2 view = Qel::Application::Instance().GetViewRectangle();
                const Qel::Aabb2 expected = *LetterboxView(size.width, size.height);
                EXPECT_TRUE(view.min == expected.min && view.max == expected.max) << size;
                EXPECT_FALSE(Qel::GameRenderWindowSubsystem::Get().IsFullscreen());
            }
        });
        EXPECT_EQ(code, 0);
    }
}

// A window the window system gives another size (1366 x 768 made 800 x 700 and 1000 x 900, and
// ones wider and taller than any desktop) shows the options and a level filled at that size, as it does the
// sizes F11 gives, whether the size comes while a press plays, during a level's fade or at rest;
// F11 and F12 after it give their own sizes, and a size given after them is followed again.
TEST(ScreenShapeGlTest, AWindowSizedFromOutsideIsFilledAtItsSize)
{
    using namespace ScreenShapeTests;
    GameDriver::Options options;
    options.desktopWidth = 1366;
    options.desktopHeight = 768;
    options.desktopDisplay = true;
    options.beforeProfilesLoad = &WriteScoutPlayer;
    const int code = GameDriver::Run(options, [&](GameDriver& game) {
        game.draw = false;
        ASSERT_NE(game.WaitFor<SplashScreen>(), nullptr) << game.LastError();
        game.Key(kSpace);
        ASSERT_NE(game.WaitFor<MenuScreen>(), nullptr) << game.LastError();
        ASSERT_EQ(WindowSize(), (Size{1024, 768}));

        // Sized while the press of "Options" plays, then again with the options open.
        ASSERT_TRUE(game.Press("btnOptions")) << game.LastError();
        SizeFromOutside(game, {800, 700});
        ASSERT_NE(game.WaitFor<OptionsDialog>(), nullptr) << game.LastError();
        CheckFilled(game, "the options", {800, 700}, {800, 700});
        SizeFromOutside(game, {1000, 900});
        CheckFilled(game, "the options", {1000, 900}, {1000, 900});
        // Wider than any desktop: drawn at the widest desktop's shape, 32:9, as high as the window;
        // taller than any: at 9:16, as wide as the window.
        SizeFromOutside(game, {1600, 300});
        CheckFilled(game, "the options", {1600, 300}, {1066, 300});
        SizeFromOutside(game, {300, 900});
        CheckFilled(game, "the options", {300, 900}, {300, 533});
        SizeFromOutside(game, {800, 700});
        ASSERT_TRUE(game.Press("BtnOk")) << game.LastError();
        ASSERT_NE(game.WaitFor<MenuScreen>(), nullptr) << game.LastError();

        // Sized while the level fades in, then again in the level.
        ASSERT_TRUE(game.Press("btnPlay")) << game.LastError();
        ASSERT_NE(game.WaitFor<MapScreen>(), nullptr) << game.LastError();
        ASSERT_TRUE(game.Press("BtnPlay")) << game.LastError();
        ASSERT_NE(game.WaitFor<ChooseHelperDialog>(), nullptr) << game.LastError();
        ASSERT_TRUE(game.Press("BtnPlay")) << game.LastError();
        ASSERT_TRUE(game.RunUntil([&] {
            const auto* screen = game.Find<GameScreen>();
            return screen && screen->GetLevel();
        })) << "no level started";
        SizeFromOutside(game, {1000, 900});
        auto* screen = game.WaitFor<GameScreen>();
        ASSERT_NE(screen, nullptr) << game.LastError();
        CheckFilled(game, "a level", {1000, 900}, {1000, 900});
        SizeFromOutside(game, {800, 700});
        CheckFilled(game, "a level", {800, 700}, {800, 700});

        // F11 after it steps to the next window size, F12 to full screen and back to that size.
        game.Key(kF11);
        EXPECT_EQ(WindowSize(), (Size{1366, 768}));
        CheckFilled(game, "a level after F11", {1366, 768}, {1366, 768});
        game.Key(kF12);
        EXPECT_TRUE(Qel::GameRenderWindowSubsystem::Get().IsFullscreen());
        ShapeRun(game, "full screen", {1366, 768}).DrawnWhole("a level");
        game.Key(kF12);
        CheckFilled(game, "a level after F12 twice", {1366, 768}, {1366, 768});
        SizeFromOutside(game, {1000, 900});
        CheckFilled(game, "a level after F12 twice", {1000, 900}, {1000, 900});
    });
    EXPECT_EQ(code, 0);
}

// A level in windows the window system gives every shape from 32:9 to 9:16, and shapes beyond them
// (drawn at the nearest): the camera stops at the level's edge rather than look past it (here at
// the start, where the avatar waits at the level's end), so no pixel shows the clear colour; the
// counters and the buttons keep to the view's corners and the goal panel to its bottom edge, in
// the middle; hidden, before the level's first goal, the goal panel waits below the view, wholly
// out of it. The tallest and the widest are golden pictures (at half size).
TEST(ScreenShapeGlTest, ALevelAtEveryShapeKeepsItsHudToTheEdgesAndShowsNothingPastItsOwn)
{
    using namespace ScreenShapeTests;
    struct Shape {
        const char* name;
        Size window;
        Size drawn;
        const char* golden;
    };
    const Shape shapes[] = {
        {"wider than 32:9", {1600, 300}, {1066, 300}, "Shape1600x300Level"},
        {"32:9", {1600, 450}, {1600, 450}, nullptr},
        {"16:9", {1366, 768}, {1366, 768}, nullptr},
        {"4:3", {1024, 768}, {1024, 768}, nullptr},
        {"5:4", {1000, 800}, {1000, 800}, nullptr},
        {"9:16", {608, 1080}, {608, 1080}, "Shape608x1080Level"},
        {"taller than 9:16", {300, 900}, {300, 533}, nullptr},
    };
    GameDriver::Options options;
    options.desktopWidth = 1366;
    options.desktopHeight = 768;
    options.desktopDisplay = true;
    options.arguments = {"-level", "Data/Levels/Level01.vql"};
    const int code = GameDriver::Run(options, [&](GameDriver& game) {
        game.draw = false;
        GameScreen* screen = nullptr;
        ASSERT_TRUE(game.RunUntil([&] {
            screen = game.Find<GameScreen>();
            return screen && screen->GetLevel();
        })) << "no level started";
        const Qel::Actor& goal = *screen->GetChild("Goal", true);
        const auto standsAt = [&](const char* marker) { return !goal.IsPlaying() && GameTest::MarkerAtFrame(goal) == marker; };

        const Level& level = *screen->GetLevel();
        const Layer& main = *level.GetMainLayer();
        const float cell = main.GetGrid()->GetCellSize();
        const Qel::IntAabb2& cells = main.GetGridExtent();
        const Qel::Aabb2 edges(float(cells.min.x) * cell, float(cells.min.y) * cell, float(cells.max.x + 1) * cell,
                               float(cells.max.y + 1) * cell);
        const auto seesNothingPastItsEdges = [&] {
            const Qel::Aabb2 seen = level.GetViewRect();
            EXPECT_TRUE(seen.min.x >= edges.min.x && seen.min.y >= edges.min.y && seen.max.x <= edges.max.x &&
                        seen.max.y <= edges.max.y)
                << "the level's view " << seen.min.x << ", " << seen.min.y << " .. " << seen.max.x << ", "
                << seen.max.y << " looks past its edges " << edges.min.x << ", " << edges.min.y << " .. "
                << edges.max.x << ", " << edges.max.y;
        };

        // Before the first goal: the panel hidden, the avatar at the level's end.
        ASSERT_TRUE(standsAt("Hidden")) << GameTest::MarkerAtFrame(goal);
        for (const Shape& shape : shapes) {
            SCOPED_TRACE(std::string(shape.name) + ", the goal hidden");
            SizeFromOutside(game, shape.window);
            game.Frame();
            ASSERT_TRUE(standsAt("Hidden"));
            seesNothingPastItsEdges();
            const Qel::Aabb2 view = Qel::Application::Instance().GetViewRectangle();
            const Qel::Aabb2 panel = Shown(*screen, "Panel");
            EXPECT_FALSE(panel.Intersects(view)) << "the hidden goal panel shows at " << panel.min.x << ", "
                                                 << panel.min.y << " .. " << panel.max.x << ", " << panel.max.y
                                                 << " in the view " << view.min.x << ", " << view.min.y << " .. "
                                                 << view.max.x << ", " << view.max.y;
        }

        // The first goal shown, the level faded in.
        ASSERT_TRUE(game.RunUntil([&] { return standsAt("Shown"); }, 10000)) << "no goal was shown";
        game.Frames(100);
        for (const Shape& shape : shapes) {
            SCOPED_TRACE(shape.name);
            SizeFromOutside(game, shape.window);
            game.Frame();
            ASSERT_EQ(WindowSize(), shape.drawn);
            seesNothingPastItsEdges();
            const Qel::Aabb2 view = Qel::Application::Instance().GetViewRectangle();
            EXPECT_TRUE(StandsAt(Shown(*screen, "Scores"), view, -1, -1)) << "the score";
            EXPECT_TRUE(StandsAt(Shown(*screen, "Coins"), view, -1, -1)) << "the coins";
            EXPECT_TRUE(StandsAt(Shown(*screen, "iPadMapButton"), view, 1, -1)) << "the map's button";
            EXPECT_TRUE(StandsAt(Shown(*screen, "SpeedBursting"), view, 1, 1)) << "the boost's button";
            EXPECT_TRUE(StandsAt(Shown(*screen, "OrbitMode"), view, 1, 1)) << "the orbit's button";
            const Qel::Aabb2 panel = Shown(*screen, "Panel");
            EXPECT_TRUE(StandsAt(panel, view, 0, 1)) << "the goal";
            EXPECT_NEAR(panel.min.x + panel.max.x, view.min.x + view.max.x, 2.0f) << "the goal in the middle";
            const GameDriver::Picture frame = ShapeRun(game, "a level sized from outside", shape.drawn)
                                                  .DrawnWhole(std::string("a level at ") + shape.name);
            if (shape.golden)
                ShapeRun::Compare(Halved(frame), shape.golden, std::string("a level at ") + shape.name);
        }

        // Zoomed out as far as the wheel goes, where a tall view is taller than the level: the view
        // is made as small as fits, and looks nothing past the level's edges.
        const uint32_t window = Qel::GameRenderWindowSubsystem::Get().GetHandle()->Id();
        for (int notch = 0; notch < 10; ++notch) {
            TestSdl::Wheel(window, 0, -1);
            game.Frame();
        }
        game.Frames(200);
        ASSERT_GT(level.GetCameraRadius(), 1.5f * g_vars.DefaultCameraRadius) << "the wheel did not zoom out";
        for (const Shape& shape : shapes) {
            SCOPED_TRACE(std::string(shape.name) + ", zoomed out");
            SizeFromOutside(game, shape.window);
            game.Frame();
            seesNothingPastItsEdges();
        }
    });
    EXPECT_EQ(code, 0);
}

// A window the window system gives a size past the largest back buffer the graphics device takes
// (20000 x 20000; the software driver's largest side is 16384): it is drawn at the largest size of
// its shape the device takes, scaled into it, with the view fitted to that size, and the game plays
// on: a click lands on the button under the pointer and the dialog it opens comes and goes. (The
// back buffer alone takes a gigabyte: one size past the largest is tried.)
TEST(ScreenShapeGlTest, AWindowPastTheDevicesLargestSizeIsDrawnAtTheLargestOfItsShape)
{
    using namespace ScreenShapeTests;
    const Size sizes[] = {{20000, 20000}};
    GameDriver::Options options;
    options.desktopWidth = 1366;
    options.desktopHeight = 768;
    options.desktopDisplay = true;
    const int code = GameDriver::Run(options, [&](GameDriver& game) {
        game.draw = false;
        ASSERT_NE(game.WaitFor<SplashScreen>(), nullptr) << game.LastError();
        game.Key(kSpace);
        ASSERT_NE(game.WaitFor<MenuScreen>(), nullptr) << game.LastError();
        const int largest = Qel::RendererSubsystem::Get().GetLargestBackBufferSide();
        ASSERT_GT(largest, 0) << "the device tells no largest back buffer";
        for (const Size& size : sizes) {
            std::ostringstream name;
            name << size;
            SCOPED_TRACE("a window of " + name.str());
            ASSERT_GT(std::max(size.width, size.height), largest) << "the device takes this size";
            testing::internal::CaptureStderr();
            SizeFromOutside(game, size);
            const std::string said = testing::internal::GetCapturedStderr();
            const int longer = std::max(size.width, size.height);
            const Size drawn{int(int64_t{size.width} * largest / longer), int(int64_t{size.height} * largest / longer)};
            const Host::Os::Window* handle = Qel::GameRenderWindowSubsystem::Get().GetHandle();
            EXPECT_EQ((Size{handle->ClientRect().width, handle->ClientRect().height}), size) << "the window's size";
            EXPECT_EQ(WindowSize(), drawn) << "the size the game draws at";
            EXPECT_EQ((Size{handle->BackBufferWidth(), handle->BackBufferHeight()}), drawn) << "the back buffer";
            std::ostringstream told;
            told << "drawing at " << drawn << ", the largest of the " << size << " drawing's shape the device takes";
            EXPECT_NE(said.find(told.str()), std::string::npos) << "printed: " << said;
            const Qel::Aabb2 view = Qel::Application::Instance().GetViewRectangle();
            const Qel::Aabb2 expected = *LetterboxView(drawn.width, drawn.height);
            EXPECT_TRUE(view.min == expected.min && view.max == expected.max) << "the view";

            ASSERT_TRUE(game.Press("btnOptions")) << game.LastError();
            ASSERT_NE(game.WaitFor<OptionsDialog>(), nullptr) << game.LastError();
            ASSERT_TRUE(game.Press("BtnOk")) << game.LastError();
            ASSERT_NE(game.WaitFor<MenuScreen>(), nullptr) << game.LastError();
        }
        // Back at an ordinary size, the menu is drawn whole.
        SizeFromOutside(game, {1000, 700});
        ShapeRun(game, "sized from outside", {1000, 700}).DrawnWhole("the menu after a window past the device's size");
    });
    EXPECT_EQ(code, 0);
}
