// The whole game driven as a player drives it (GameRun/GameRuns.h), from the splash screen on: the
// program's own start, screens, levels and profile file, input through the engine's input system,
// buttons pressed where they are drawn. After every step the root scene holds exactly the screens
// that step should leave, and after every frame there is never a second menu or in-game screen
// and the in-game screen's instance exists only with that screen; named frames match their golden
// pictures. A second start reads back what the run left in the profile file, and a second game in
// the same process starts its sounds as the first one did.

#include "GameRun/GameRuns.h"

#include "src/Common/SoundManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// A second game in the same process starts its sounds as the first one did: the picks and holds
// the first game's play left and the presets it read are not carried over, so the same requests
// at the same seed hear the same samples and draw the random stream as often (its creatures'
// sounds would otherwise send a level another course after an earlier game).
TEST(GameRunGlTest, ASecondGameInTheProcessPicksItsSoundsAsTheFirstDid)
{
    struct Heard {
        std::vector<std::string> presetNames;
        // Each group's last picks after each frame.
        std::vector<int32_t> picks;
        int32_t friendHold = 0;
        int nextDraw = 0;
    };
    std::vector<Heard> games;
    for (int run = 0; run < 2; ++run) {
        Heard heard;
        const int code = GameDriver::Run(GameRunChecks::Options(), [&](GameDriver& game) {
            ASSERT_NE(game.WaitFor<SplashScreen>(), nullptr) << game.LastError();
            heard.presetNames = g_soundManager.GetPresetNames();
            Qel::SetRandomSeed(7, 0);
            // Every group asked for a sound each frame, as a crowd of creatures and friends asks;
            // an odd count of frames ends the friend groups in a hold.
            for (int frame = 0; frame < 9; ++frame) {
                for (int group = 0; group < SoundManager::kGroupCount; ++group)
                    g_soundManager.PlayGroup(group, 1.0f, 0.0f);
                game.Frame();
                for (int group = 0; group < SoundManager::kGroupCount; ++group)
                    for (const int32_t pick : g_soundManager.GetGroup(group).recent)
                        heard.picks.push_back(pick);
            }
            heard.friendHold = g_soundManager.GetGroup(SoundManager::FriendAdd).holdTimer;
            heard.nextDraw = Qel::RandomInt(1 << 30, 0);
        });
        EXPECT_EQ(code, 0);
        games.push_back(heard);
    }
    ASSERT_EQ(games.size(), 2u);
    ASSERT_FALSE(games[0].presetNames.empty()) << "the game read no presets";
    ASSERT_GT(games[0].friendHold, 0) << "the first game's play ends in a hold";
    EXPECT_EQ(games[1].presetNames, games[0].presetNames) << "the presets are read once a start";
    EXPECT_EQ(games[1].picks, games[0].picks);
    EXPECT_EQ(games[1].friendHold, games[0].friendHold);
    EXPECT_EQ(games[1].nextDraw, games[0].nextDraw) << "the random stream was drawn another number of times";
}
