// The window closed while the in-game screen has an overlay open: the player's way from a level to
// each overlay, then the window's close button. The game ends as the program ends it (shut-down
// clears the root scene with the screen and its overlays in it); the sanitized build catches a
// screen that touches an overlay the root has deleted before it.

#include "GameRun/GameRuns.h"

#include "src/Game/HelperState.h"
#include "src/Game/Screens/ChooseHelperDialog.h"
#include "src/Game/Screens/HelpDialog.h"
#include "src/Game/Screens/IngameMapScreen.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

using namespace GameTest::GameRuns;

namespace {

constexpr int kTab = 0x09;

// A player one level into the story with the scout unlocked: Play leads through the stage map to
// the helper dialog before the level.
void WriteHelperPlayer()
{
    GameData& data = GetGameData();
    data.Clear();
    Profile* player = data.AddProfile("Helped", true);
    player->storyPosition = 1;
    player->furthestStoryPosition = 1;
    player->helperState.SetHelperLevel(HelperState::Scout, 1);
    ASSERT_TRUE(data.Save());
    data.Clear();
}

// The level won outright and its pop-ups closed: the results in front.
void WinToTheResults(GameDriver& game)
{
    auto* screen = game.WaitFor<GameScreen>();
    ASSERT_NE(screen, nullptr) << game.LastError();
    ASSERT_NE(screen->GetLevel(), nullptr);
    screen->GetLevel()->Complete();
    ASSERT_TRUE(game.RunUntil([&] { return screen->GetLevel() == nullptr; })) << "the won level never ended";
    for (int i = 0; i < 30; ++i) {
        ASSERT_TRUE(game.RunUntil([&] {
            return dynamic_cast<GetAchievementDialog*>(game.Front()) || dynamic_cast<LevelCompleteDialog*>(game.Front());
        }));
        if (!game.WaitFor<GetAchievementDialog>(500))
            break;
        ASSERT_TRUE(game.Press("BtnOk")) << game.LastError();
        game.Frames(20);
    }
    ASSERT_NE(game.WaitFor<LevelCompleteDialog>(), nullptr) << game.LastError();
}

struct CloseCase {
    const char* overlay;
    std::vector<std::string> arguments;
    std::function<void()> profile;
    // From the start of the game to the overlay in front.
    std::function<void(GameDriver&)> reach;
    const std::type_info& front;
};

bool IsOfType(const Qel::Actor* actor, const std::type_info& type)
{
    return actor && typeid(*actor) == type;
}

// The fatal failures of the running test so far: a case that stopped short is told from the next.
int FatalFailures()
{
    const ::testing::TestResult& result = *::testing::UnitTest::GetInstance()->current_test_info()->result();
    int count = 0;
    for (int i = 0; i < result.total_part_count(); ++i)
        count += result.GetTestPartResult(i).fatally_failed() ? 1 : 0;
    return count;
}

} // namespace

TEST(GameCloseGlTest, ClosingTheWindowOverEachOverlayEndsTheGame)
{
    const std::vector<std::string> level1{"-level", "Data/Levels/Level01.vql"};
    const auto levelStarted = [](GameDriver& game) {
        auto* screen = game.WaitFor<GameScreen>();
        ASSERT_NE(screen, nullptr) << game.LastError();
        game.Frames(20);
    };
    const CloseCase cases[] = {
        {"the in-game menu", level1, nullptr,
         [&](GameDriver& game) {
             levelStarted(game);
             game.Key(kEscape);
         },
         typeid(InGameMenuDialog)},
        {"the map", level1, nullptr,
         [&](GameDriver& game) {
             levelStarted(game);
             game.Key(kTab);
         },
         typeid(IngameMapScreen)},
        {"the options", level1, nullptr,
         [&](GameDriver& game) {
             levelStarted(game);
             game.Key(kEscape);
             ASSERT_NE(game.WaitFor<InGameMenuDialog>(), nullptr) << game.LastError();
             ASSERT_TRUE(game.Press("BtnOptions")) << game.LastError();
         },
         typeid(OptionsDialog)},
        {"the help", level1, nullptr,
         [&](GameDriver& game) {
             levelStarted(game);
             game.Key(kEscape);
             ASSERT_NE(game.WaitFor<InGameMenuDialog>(), nullptr) << game.LastError();
             ASSERT_TRUE(game.Press("BtnHelp")) << game.LastError();
         },
         typeid(HelpDialog)},
        // Finishing the story's last level is an achievement of its own.
        {"an achievement pop-up", {"-level", "Data/Levels/Level50.vql"}, nullptr,
         [&](GameDriver& game) {
             auto* screen = game.WaitFor<GameScreen>();
             ASSERT_NE(screen, nullptr) << game.LastError();
             screen->GetLevel()->Complete();
         },
         typeid(GetAchievementDialog)},
        {"the results", level1, nullptr, WinToTheResults, typeid(LevelCompleteDialog)},
        {"the stage select over the results", level1, nullptr,
         [&](GameDriver& game) {
             WinToTheResults(game);
             ASSERT_TRUE(game.Press("BtnSelect")) << game.LastError();
         },
         typeid(MapScreen)},
        {"the cut scene after a stage", {"-level", "Data/Levels/Level10.vql"}, nullptr,
         [&](GameDriver& game) {
             WinToTheResults(game);
             ASSERT_TRUE(game.Press("BtnContinue")) << game.LastError();
         },
         typeid(ComixScreen)},
        {"the helper dialog before a level", {}, WriteHelperPlayer,
         [&](GameDriver& game) { PlayTheMapsLevel(game); },
         typeid(ChooseHelperDialog)},
    };
    for (const CloseCase& c : cases) {
        SCOPED_TRACE(c.overlay);
        GameDriver::Options options = GameTest::GameRunChecks::Options();
        options.arguments = c.arguments;
        if (c.profile)
            options.beforeProfilesLoad = c.profile;
        bool closed = false;
        const int code = GameDriver::Run(options, [&](GameDriver& game) {
            const int failures = FatalFailures();
            c.reach(game);
            if (FatalFailures() != failures)
                return;
            ASSERT_TRUE(game.RunUntil([&] { return IsOfType(game.Front(), c.front); }))
                << "in front: " << (game.Front() ? GameDriver::ClassName(*game.Front()) : "nothing");
            ASSERT_NE(game.Find<GameScreen>(), nullptr) << "the in-game screen is behind it";
            game.Frames(5);
            game.CloseWindow();
            closed = game.QuitRequested();
        });
        EXPECT_EQ(code, 0);
        EXPECT_TRUE(closed) << "the close button ends the game";
        EXPECT_EQ(GameScreen::Instance(), nullptr);
    }
}
