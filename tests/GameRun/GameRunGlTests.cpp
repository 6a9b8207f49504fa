// The whole game driven as a player drives it (GameRun/GameRuns.h), from the splash screen on: the
// program's own start, screens, levels and profile file, input through the engine's input system,
// buttons pressed where they are drawn. After every step the root scene holds exactly the screens
// that step should leave, and after every frame there is never a second menu or in-game screen
// and the in-game screen's instance exists only with that screen; named frames match their golden
// pictures. A second start reads back what the run left in the profile file.

#include "GameRun/GameRuns.h"

#include <gtest/gtest.h>

using GameTest::GameRunChecks;
using namespace GameTest::GameRuns;

TEST(GameRunGlTest, ANewPlayerPlaysTheFirstLevelThroughTheMenusAndQuits)
{
    GameRunChecks checks;
    const int code = GameDriver::Run(GameRunChecks::Options(), [&](GameDriver& game) {
        checks.Attach(game);
        NewPlayerRun(game, checks);
    });
    EXPECT_EQ(code, 0);
    checks.CompareCaptures();

    // A second start reads the profile file the first one left.
    GameDriver::Options again = checks.Options();
    again.freshProfiles = false;
    const int secondCode = GameDriver::Run(again, [&](GameDriver& game) {
        checks.Attach(game);
        ASSERT_NE(game.WaitFor<SplashScreen>(), nullptr) << game.LastError();
        game.Key(kSpace);
        Qel::Actor* menu = game.WaitFor<MenuScreen>();
        ASSERT_NE(menu, nullptr) << game.LastError();
        checks.Step("the menu of the second start", {"MenuScreen"});
        EXPECT_EQ(ShownPlayerName(*menu), "Tester!");
        const Profile* player = GetGameData().GetCurrentProfile();
        ASSERT_NE(player, nullptr);
        EXPECT_EQ(player->name, "Tester");
        EXPECT_EQ(player->storyPosition, 1);
        EXPECT_GT(player->GetLevelResult(GetLevelName(0)).score, 0) << "the first level's record";
        EXPECT_GT(player->GetLevelResult(GetLevelName(0)).stars, 0);
        ASSERT_TRUE(game.Press("btnClose")) << game.LastError();
        ASSERT_NE(game.WaitFor<ConfirmDialog>(), nullptr) << game.LastError();
        ASSERT_TRUE(game.Press("BtnOk")) << game.LastError();
        EXPECT_TRUE(game.RunUntil([&] { return game.QuitRequested(); })) << "the game did not quit";
    });
    EXPECT_EQ(secondCode, 0);
}

TEST(GameRunGlTest, ThePlayerAtTheLastLevelWinsItAndSeesTheFinalCreditsBackToTheMenu)
{
    GameRunChecks checks;
    GameDriver::Options options = GameRunChecks::Options();
    options.beforeProfilesLoad = &WriteLastLevelPlayer;
    const int code = GameDriver::Run(options, [&](GameDriver& game) {
        checks.Attach(game);
        LastLevelRun(game, checks);
    });
    EXPECT_EQ(code, 0);
    checks.CompareCaptures();

    // What the file says, read by the next start.
    GameDriver::Options again = checks.Options();
    again.freshProfiles = false;
    const int secondCode = GameDriver::Run(again, [&](GameDriver& game) {
        ASSERT_NE(game.WaitFor<SplashScreen>(), nullptr) << game.LastError();
        const Profile* player = GetGameData().GetCurrentProfile();
        ASSERT_NE(player, nullptr);
        EXPECT_EQ(player->name, "Finisher");
        EXPECT_TRUE(player->completed);
        EXPECT_EQ(player->storyPosition, 0);
        EXPECT_TRUE(IsAchievementUnlocked(AchievementGlowPower));
    });
    EXPECT_EQ(secondCode, 0);
}
