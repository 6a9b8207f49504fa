#pragma once
// The two scripted runs of the whole game, shared by their tests and the benchmark that times them:
// each is a script for GameDriver::Run that checks the root after every step through the checks.

#include "GameRun/GameRunChecks.h"

#include "Support/AddressSanitizer.h"
#include "Support/BossLevelPlay.h"
#include "Support/DemoLevelSwim.h"
#include "Support/GameDriver.h"

#include "src/Game/Achievements.h"
#include "src/Game/GameData.h"
#include "src/Game/HelperState.h"
#include "src/Game/Level.h"
#include "src/Game/LevelList.h"
#include "src/Game/Profile.h"
#include "src/Game/Objects/Props/AreaTrigger.h"
#include "src/Game/Objects/Props/Coin.h"
#include "src/Game/Objects/Props/Light.h"
#include "src/Game/Screens/AchievementsScreen.h"
#include "src/Game/Screens/ChoosePlayerDialog.h"
#include "src/Game/Screens/ComixScreen.h"
#include "src/Game/Screens/ConfirmDialog.h"
#include "src/Game/Screens/CreditsScreen.h"
#include "src/Game/Screens/FinalCreditsScreen.h"
#include "src/Game/Screens/GameScreen.h"
#include "src/Game/Screens/GetAchievementDialog.h"
#include "src/Game/Screens/InGameMenuDialog.h"
#include "src/Game/Screens/LevelCompleteDialog.h"
#include "src/Game/Screens/MapScreen.h"
#include "src/Game/Screens/MenuScreen.h"
#include "src/Game/Screens/NewPlayerDialog.h"
#include "src/Game/Screens/OptionsDialog.h"
#include "src/Game/Screens/SplashScreen.h"

#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/Random.h"
#include "QelEngine/Common/Text.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace GameTest::GameRuns {

constexpr int kEscape = 0x1B;
constexpr int kSpace = 0x20;
// The random stream's state as the credits give way to the menu (its wallpaper the third).
constexpr uint32_t kMenuWallpaperSeed = 99999;

inline int ArrowKey(const char* name)
{
    const std::map<std::string, int> keys{{"LEFT_ARROW", 0x25}, {"UP_ARROW", 0x26}, {"RIGHT_ARROW", 0x27},
                                          {"DOWN_ARROW", 0x28}, {"SPACE", kSpace}};
    return keys.at(name);
}

// From the splash through the menu's Play to the stage map, and its Play of the level it selects.
inline void PlayTheMapsLevel(GameDriver& game)
{
    ASSERT_NE(game.WaitFor<SplashScreen>(), nullptr) << game.LastError();
    game.Key(kSpace);
    ASSERT_NE(game.WaitFor<MenuScreen>(), nullptr) << game.LastError();
    ASSERT_TRUE(game.Press("btnPlay")) << game.LastError();
    ASSERT_NE(game.WaitFor<MapScreen>(), nullptr) << game.LastError();
    ASSERT_TRUE(game.Press("BtnPlay")) << game.LastError();
}

// The pointer comes to rest on the middle of a node of the front screen, as a hand moves it, without
// a click.
inline void RestPointerOn(GameDriver& game, const std::string& node)
{
    Qel::Actor* front = game.Front();
    ASSERT_NE(front, nullptr);
    auto* graphic = Qel::DynamicCast<Qel::Graphic>(front->FindChild(node, true));
    ASSERT_NE(graphic, nullptr) << node;
    const Qel::Vector2 middle = graphic->GetWorldRenderState().matrix.TransformPoint(graphic->GetSize() * 0.5f);
    game.MovePointer(middle.x + 10.0f, middle.y);
    game.Frame();
    game.MovePointer(middle.x, middle.y);
    ASSERT_EQ(game.LastError(), "");
    game.Frames(2);
}

inline std::string ShownPlayerName(Qel::Actor& menu)
{
    std::vector<Qel::Text*> texts;
    FindTextsByName(menu, "PlayerName", texts, true, false);
    return texts.empty() ? std::string() : texts.front()->GetText();
}

// Closes the achievement pop-ups that come before the level's results; the number closed.
inline int CloseAchievementPopUps(GameDriver& game, GameRunChecks& checks)
{
    int closed = 0;
    for (; closed < 30; ++closed) {
        // A closed pop-up waits in front until the in-game screen takes it away.
        GetAchievementDialog* popup = nullptr;
        const bool next = game.RunUntil([&] {
            popup = dynamic_cast<GetAchievementDialog*>(game.Front());
            return (popup && !popup->IsClosed()) || dynamic_cast<LevelCompleteDialog*>(game.Front());
        });
        EXPECT_TRUE(next) << "neither a pop-up nor the results came";
        if (!next || !popup || game.WaitFor<GetAchievementDialog>() != popup)
            break;
        checks.Step("an achievement pop-up", {"GetAchievementDialog", "GameScreen"});
        EXPECT_TRUE(popup->IsWithOkButton());
        EXPECT_TRUE(game.Press("BtnOk")) << game.LastError();
        // Hiding, it is neither closed nor gone yet.
        EXPECT_TRUE(game.RunUntil([&] { return game.Front() != popup || popup->IsClosed(); }));
    }
    return closed;
}

// Takes out of the level everything the swim does not need (creatures other than the stems, props,
// power-ups, whatever a later placer of the level generator adds), keeping the way, its coins,
// lights and secret area, and starts the random stream anew: the swim's course then hangs on the
// cave alone, not on what else the generator puts in it.
inline void KeepOnlyTheWay(Level& level)
{
    const auto kept = [](GameObject* object) {
        return Qel::DynamicCast<Avatar>(object) || Qel::DynamicCast<Stem>(object) ||
               Qel::DynamicCast<FriendsHouse>(object) || Qel::DynamicCast<Exit>(object) ||
               Qel::DynamicCast<Coin>(object) || Qel::DynamicCast<Light>(object) ||
               Qel::DynamicCast<AreaTrigger>(object);
    };
    for (const auto& entry : level.GetObjects())
        if (entry.item && !kept(entry.item))
            entry.item->Remove();
    for (const auto& entry : level.GetInactiveObjects())
        if (entry.item && !kept(entry.item))
            entry.item->Remove(&level);
    level.MaintainObjectLists();
    Qel::SetRandomSeed(1);
}

// Run 1, from a fresh profile folder: the splash skipped by a key, a new player "Tester" made
// through the profile list, the opening cut scene paged through, the stage map, level 1 swum to
// its exit by the steering, the results, the stage map over them and back, level 2, the in-game
// menu's options and credits, back to the menu, the trophies, and the quit through its
// confirmation.
inline void NewPlayerRun(GameDriver& game, GameRunChecks& checks)
{
    // 1. The splash, skipped by a key; the profiles; a new player "Tester".
    ASSERT_NE(game.WaitFor<SplashScreen>(), nullptr) << game.LastError();
    checks.Step("the splash", {"SplashScreen"});
    checks.Capture("RunSplash");
    game.Key(kSpace);
    Qel::Actor* menu = game.WaitFor<MenuScreen>();
    ASSERT_NE(menu, nullptr) << game.LastError();
    checks.Step("the menu", {"MenuScreen"});
    ASSERT_TRUE(game.Press("btnProfiles")) << game.LastError();
    ASSERT_NE(game.WaitFor<ChoosePlayerDialog>(), nullptr) << game.LastError();
    checks.Step("the profile list", {"ChoosePlayerDialog", "MenuScreen"});
    ASSERT_TRUE(game.Press("btnNew")) << game.LastError();
    ASSERT_NE(game.WaitFor<NewPlayerDialog>(), nullptr) << game.LastError();
    // The list hides behind the name dialog and then goes.
    ASSERT_TRUE(game.RunUntil([&] { return game.Find<ChoosePlayerDialog>() == nullptr; })) << "the list stayed";
    checks.Step("the new player", {"NewPlayerDialog", "MenuScreen"});
    game.Type("Tester");
    ASSERT_TRUE(game.Press("btnOk")) << game.LastError();
    ASSERT_NE(game.WaitFor<ChoosePlayerDialog>(), nullptr) << game.LastError();
    checks.Step("the list with the new player", {"ChoosePlayerDialog", "MenuScreen"});
    checks.Capture("RunProfiles");
    ASSERT_TRUE(game.Press("btnOk")) << game.LastError();
    ASSERT_EQ(game.WaitFor<MenuScreen>(), menu) << game.LastError();
    checks.Step("the menu with the player", {"MenuScreen"});
    EXPECT_EQ(ShownPlayerName(*menu), "Tester!");
    checks.Capture("RunMenu");

    // 2. Play: the opening cut scene paged through, the stage map, level 1 to its exit.
    ASSERT_TRUE(game.Press("btnPlay")) << game.LastError();
    ASSERT_NE(game.WaitFor<ComixScreen>(), nullptr) << game.LastError();
    checks.Step("the opening cut scene", {"ComixScreen"});
    checks.Capture("RunCutScene");
    for (int page = 0; page < 10 && game.Find<ComixScreen>(); ++page) {
        ASSERT_TRUE(game.Press("Next")) << game.LastError();
        game.Frames(40);
    }
    auto* map = game.WaitFor<MapScreen>();
    ASSERT_NE(map, nullptr) << game.LastError();
    checks.Step("the stage map", {"MapScreen"});
    EXPECT_TRUE(map->IsStandalone());
    checks.Capture("RunStageMap");
    ASSERT_TRUE(game.Press("BtnPlay")) << game.LastError();
    auto* screen = game.WaitFor<GameScreen>();
    ASSERT_NE(screen, nullptr) << game.LastError();
    checks.Step("level 1", {"GameScreen"});
    checks.Capture("RunLevel1");
    ASSERT_NE(screen->GetLevel(), nullptr);
    ASSERT_EQ(screen->GetLevel()->GetLevelFile(), GetLevelName(0));
    {
        Level& level = *screen->GetLevel();
        KeepOnlyTheWay(level);
        GameTest::DemoLevelSwim swim(level, [&](int ms) { game.Frame(ms); },
                                     [&](const char* key, bool down) {
                                         if (down)
                                             game.KeyDown(ArrowKey(key));
                                         else
                                             game.KeyUp(ArrowKey(key));
                                     });
        ASSERT_NE(swim.avatar, nullptr);
        ASSERT_NE(swim.house, nullptr);
        ASSERT_NE(swim.exit, nullptr);
        for (Stem* stem : swim.stems)
            ASSERT_TRUE(swim.Catch(stem)) << swim.Where();
        ASSERT_TRUE(swim.SwimTo(swim.house->GetPosition(), [&] { return swim.house->IsFilled(); }))
            << swim.Where();
        ASSERT_TRUE(swim.SwimTo(swim.exit->GetPosition(), [&] { return level.IsFinished(); })) << swim.Where();
        swim.Release();
    }
    ASSERT_TRUE(game.RunUntil([&] { return screen->GetLevel() == nullptr; })) << "the won level never ended";
    game.Frames(10);
    CloseAchievementPopUps(game, checks);
    auto* results = game.WaitFor<LevelCompleteDialog>();
    ASSERT_NE(results, nullptr) << game.LastError();
    checks.Step("the results", {"LevelCompleteDialog", "GameScreen"});
    checks.Capture("RunResults");

    // 3. Select: the stage map over the results, Back to them, Continue to level 2.
    ASSERT_TRUE(game.Press("BtnSelect")) << game.LastError();
    map = game.WaitFor<MapScreen>();
    ASSERT_NE(map, nullptr) << game.LastError();
    checks.Step("the stage map over the results", {"MapScreen", "LevelCompleteDialog", "GameScreen"});
    EXPECT_FALSE(map->IsStandalone());
    ASSERT_TRUE(game.Press("BtnBack")) << game.LastError();
    ASSERT_EQ(game.WaitFor<LevelCompleteDialog>(), results) << game.LastError();
    checks.Step("the results again", {"LevelCompleteDialog", "GameScreen"});
    ASSERT_TRUE(game.Press("BtnContinue")) << game.LastError();
    ASSERT_TRUE(game.RunUntil([&] { return screen->GetLevel() && !game.Find<LevelCompleteDialog>(); }))
        << "level 2 never started";
    game.Frames(50);
    checks.Step("level 2", {"GameScreen"});
    EXPECT_EQ(screen->GetLevel()->GetLevelFile(), GetLevelName(1));

    // 4. The in-game menu: Options, Credits, close, OK, then Close back to the menu.
    game.Key(kEscape);
    ASSERT_NE(game.WaitFor<InGameMenuDialog>(), nullptr) << game.LastError();
    checks.Step("the in-game menu", {"InGameMenuDialog", "GameScreen"});
    checks.Capture("RunInGameMenu");
    ASSERT_TRUE(game.Press("BtnOptions")) << game.LastError();
    ASSERT_NE(game.WaitFor<OptionsDialog>(), nullptr) << game.LastError();
    checks.Step("the options", {"OptionsDialog", "GameScreen"});
    checks.Capture("RunOptions");
    ASSERT_TRUE(game.Press("BtnCredits")) << game.LastError();
    ASSERT_NE(game.WaitFor<CreditsScreen>(), nullptr) << game.LastError();
    checks.Step("the credits", {"CreditsScreen", "OptionsDialog", "GameScreen"});
    checks.Capture("RunCredits");
    ASSERT_TRUE(game.Press("btnClose")) << game.LastError();
    ASSERT_NE(game.WaitFor<OptionsDialog>(), nullptr) << game.LastError();
    checks.Step("the options again", {"OptionsDialog", "GameScreen"});
    ASSERT_TRUE(game.Press("BtnOk")) << game.LastError();
    ASSERT_NE(game.WaitFor<InGameMenuDialog>(), nullptr) << game.LastError();
    checks.Step("the in-game menu again", {"InGameMenuDialog", "GameScreen"});
    ASSERT_TRUE(game.Press("BtnClose")) << game.LastError();
    menu = game.WaitFor<MenuScreen>();
    ASSERT_NE(menu, nullptr) << game.LastError();
    checks.Step("back to the menu", {"MenuScreen"});

    // 5. The trophies, then the quit through its confirmation.
    ASSERT_TRUE(game.Press("btnTrophy")) << game.LastError();
    ASSERT_NE(game.WaitFor<AchievementsScreen>(), nullptr) << game.LastError();
    checks.Step("the trophies", {"AchievementsScreen", "MenuScreen"});
    checks.Capture("RunTrophies");
    ASSERT_TRUE(game.Press("btnClose")) << game.LastError();
    ASSERT_EQ(game.WaitFor<MenuScreen>(), menu) << game.LastError();
    checks.Step("the menu after the trophies", {"MenuScreen"});
    ASSERT_TRUE(game.Press("btnClose")) << game.LastError();
    ASSERT_NE(game.WaitFor<ConfirmDialog>(), nullptr) << game.LastError();
    checks.Step("the quit's confirmation", {"ConfirmDialog", "MenuScreen"});
    checks.Capture("RunConfirm");
    ASSERT_TRUE(game.Press("BtnOk")) << game.LastError();
    EXPECT_TRUE(game.RunUntil([&] { return game.QuitRequested(); })) << "the game did not quit";
}

// A player one level into the story with the scout unlocked at its first star and 5 coins, too few
// for its next upgrade: Play leads through the stage map to the helper dialog.
inline void WriteScoutPlayer()
{
    GameData& data = GetGameData();
    data.Clear();
    Profile* player = data.AddProfile("Scouting", true);
    player->storyPosition = 1;
    player->furthestStoryPosition = 1;
    player->helperState.SetHelperLevel(HelperState::Scout, 1);
    player->helperState[HelperState::CoinsHeld] = 5;
    ASSERT_TRUE(data.Save());
    data.Clear();
}

// The profile run 2 starts from: a player at the story's last level, written as the game's file.
inline void WriteLastLevelPlayer()
{
    GameData& data = GetGameData();
    data.Clear();
    Profile* player = data.AddProfile("Finisher", true);
    player->storyPosition = 49;
    player->furthestStoryPosition = 49;
    ASSERT_TRUE(data.Save());
    data.Clear();
}

// Run 2, from the player at the story's last level: Play, the stage map, level 50 won through the
// keys (Support/BossLevelPlay.h), the pop-ups and the results, Continue, the final
// cut scene, the final credits through their minute (a key before it changes nothing), the menu
// with the game completed, and the quit.
inline void LastLevelRun(GameDriver& game, GameRunChecks& checks)
{
    using GameTest::LevelPilot;
    // Game time the last level may take, its house and its fight.
    constexpr int kLastLevelMs = 400000;
    ASSERT_NE(game.WaitFor<SplashScreen>(), nullptr) << game.LastError();
    game.Key(kSpace);
    Qel::Actor* menu = game.WaitFor<MenuScreen>();
    ASSERT_NE(menu, nullptr) << game.LastError();
    checks.Step("the menu", {"MenuScreen"});
    EXPECT_EQ(ShownPlayerName(*menu), "Finisher!");
    ASSERT_TRUE(game.Press("btnPlay")) << game.LastError();
    auto* map = game.WaitFor<MapScreen>();
    ASSERT_NE(map, nullptr) << game.LastError();
    checks.Step("the stage map", {"MapScreen"});
    EXPECT_EQ(map->GetSelectedLevel(), 9) << "the last level of the last stage";
    ASSERT_TRUE(game.Press("BtnPlay")) << game.LastError();
    auto* screen = game.WaitFor<GameScreen>();
    ASSERT_NE(screen, nullptr) << game.LastError();
    checks.Step("level 50", {"GameScreen"});
    ASSERT_NE(screen->GetLevel(), nullptr);
    EXPECT_EQ(screen->GetLevel()->GetLevelFile(), GetLevelName(49));
    // The level played through by keys alone: its stems gathered, its house filled, the urchin's
    // triggers swum into, the urchin rammed until it dies and the way it opens taken. Its frames
    // are not drawn: a few minutes of play drawn frame by frame in software took minutes.
    {
        LevelPilot pilot([&] { return screen->GetLevel(); }, [&](int ms) { game.Frame(ms); },
                         [&](const char* key, bool down) {
                             if (down)
                                 game.KeyDown(ArrowKey(key));
                             else
                                 game.KeyUp(ArrowKey(key));
                         },
                         GameTest::FrameClock::Fixed(10));
        GameTest::BossLevelPlay play(pilot);
        game.draw = false;
        const bool won = play.PlayToTheEnd(kLastLevelMs);
        game.draw = true;
        pilot.Release();
        // Under the address checks the heap lays objects out elsewhere and the same keys may take
        // the level another course: there the run goes on from the level won outright, for the
        // memory checks of the rest of the game.
        if (!won && QEL_TEST_UNDER_ASAN)
            screen->GetLevel()->Complete();
        else
            ASSERT_TRUE(won) << "level 50 was not won in " << pilot.ms / 1000 << " s";
    }
    ASSERT_TRUE(game.RunUntil([&] { return screen->GetLevel() == nullptr; })) << "the won level never ended";
    game.Frames(10);
    EXPECT_GE(CloseAchievementPopUps(game, checks), 1) << "the last level's achievement";
    ASSERT_NE(game.WaitFor<LevelCompleteDialog>(), nullptr) << game.LastError();
    checks.Step("the results", {"LevelCompleteDialog", "GameScreen"});
    // The results show what the play earned, which hangs on its course.
    if (!QEL_TEST_UNDER_ASAN)
        checks.Capture("RunLastResults");
    EXPECT_TRUE(IsAchievementUnlocked(AchievementGlowPower));

    ASSERT_TRUE(game.Press("BtnContinue")) << game.LastError();
    ASSERT_NE(game.WaitFor<ComixScreen>(), nullptr) << game.LastError();
    checks.Step("the final cut scene", {"ComixScreen"});
    checks.Capture("RunFinalCutScene");
    for (int page = 0; page < 10 && game.Find<ComixScreen>(); ++page) {
        ASSERT_TRUE(game.Press("Next")) << game.LastError();
        game.Frames(40);
    }
    auto* credits = game.WaitFor<FinalCreditsScreen>();
    ASSERT_NE(credits, nullptr) << game.LastError();
    checks.Step("the final credits", {"FinalCreditsScreen"});
    const int64_t creditsFrom = game.ElapsedMs();
    game.Frames(500, 40);
    checks.Capture("RunFinalCredits");
    game.Key(kSpace);
    game.Frames(25, 40);
    checks.Step("the final credits, a key pressed before their minute", {"FinalCreditsScreen"});
    game.Frames(int(60000 - (game.ElapsedMs() - creditsFrom)) / 40 + 1, 40);
    // The menu shows a wallpaper drawn at random: drawn from a stream started here, the picture
    // does not hang on how the level's play went.
    Qel::SetRandomSeed(kMenuWallpaperSeed);
    game.Key(kSpace);
    menu = game.WaitFor<MenuScreen>();
    ASSERT_NE(menu, nullptr) << game.LastError();
    checks.Step("the menu after the credits", {"MenuScreen"});
    checks.Capture("RunMenuAfterCredits");
    const Profile* player = GetGameData().GetCurrentProfile();
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE(player->completed);
    EXPECT_EQ(player->storyPosition, 0);
    EXPECT_TRUE(IsAchievementUnlocked(AchievementGlowPower));
    ASSERT_TRUE(game.Press("btnClose")) << game.LastError();
    ASSERT_NE(game.WaitFor<ConfirmDialog>(), nullptr) << game.LastError();
    ASSERT_TRUE(game.Press("BtnOk")) << game.LastError();
    EXPECT_TRUE(game.RunUntil([&] { return game.QuitRequested(); })) << "the game did not quit";
}

} // namespace GameTest::GameRuns
