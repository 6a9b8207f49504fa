// The main menu on the demo data: its panel fitted to the window, the wallpaper, Play leading to
// the level in progress, the stage map or the opening cut scene (through the new-player dialog
// when nobody plays yet), the cheat keys, and a menu that is leaving taking nothing more.

#include "src/Game/Screens/MenuScreen.h"

#include "Support/DemoScreen.h"
#include "Support/ShellRun.h"

#include "src/Game/LevelList.h"
#include "src/Game/Profile.h"
#include "src/Game/Screens/ChoosePlayerDialog.h"
#include "src/Game/Screens/ConfirmDialog.h"
#include "src/Game/Screens/GameScreen.h"
#include "src/Game/Screens/NewPlayerDialog.h"

#include "QelEngine/Common/Edit.h"
#include "QelEngine/Common/InputEvent.h"
#include "QelEngine/Common/Random.h"
#include "QelEngine/Common/Text.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

using GameTest::ShellRun;

namespace {

// Presses come as events of keyboard 0. The cheat-key test builds its joystick event by hand,
// because there the device name is what matters.
Qel::InputEvent Key(const char* key)
{
    return Qel::InputEvent(Qel::ButtonPressed, "KEYBOARD", 0, key);
}

// Reads the first text named "PlayerName" under the menu. A missing text fails the test here, but
// an empty string is still returned so that front() is not called on an empty list.
std::string PlayerNameShown(MenuScreen& menu)
{
    std::vector<Qel::Text*> texts;
    FindTextsByName(menu, "PlayerName", texts, true, false);
    EXPECT_FALSE(texts.empty());
    return texts.empty() ? std::string() : texts.front()->GetText();
}

// Replaces every occurrence in a file of the data.
void Edit(const GameTest::DemoData& data, const std::string& file, const std::string& from, const std::string& to)
{
    std::string text = data.Read(file);
    // The search goes on behind the inserted text, so a replacement that contains the searched
    // text cannot loop forever. With "Wall_2" (8 characters with its quotes) replaced by "Other_2"
    // (9), the next search starts at at + 9.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    // The stream is a temporary: it is flushed and closed at the end of this statement, so a
    // screen opened next reads the finished file. Binary mode keeps the line ends as they were
    // read.
    std::ofstream(data.HostPath(file), std::ios::binary) << text;
}

// A plain struct rather than a test fixture, so that a test can make a new one for each of its
// cases, or inside a death test's child process.
struct MenuRun : ShellRun {
    MenuScreen* Open()
    {
        menu = new MenuScreen;
        Root().GetChildren().Add(menu);
        return menu;
    }
    // Runs frames until no menu is registered. Once this succeeds, a reference to the old menu
    // must not be used any more; callers go on with the root and the factory.
    bool MenuGone()
    {
        return RunUntil([&] { return MenuScreen::Instance() == nullptr; });
    }
    // The menu of the last Open. It is not reset when that menu leaves, so whether one still
    // exists is asked of MenuScreen::Instance().
    MenuScreen* menu = nullptr;
};

} // namespace

TEST(MenuScreenTest, ThePanelKeepsTheLogicalScreensShapeInTallWindows)
{
    struct Case {
        const char* shape;
        Qel::Aabb2 view;
        Qel::Vector2 position;
        Qel::Vector2 size;
    };
    // Views are given by their corners. Taller than 4:3, the panel keeps the full width and is
    // centred: 1280 wide gives 1280 * 3 / 4 = 960 high, and (1024 - 960) / 2 = 32 above it. Off
    // the origin the view's own top is added, 50 + 32 = 82. Wider views are filled whole: 1195 +
    // 171 = 1366.
    const Case cases[] = {
        {"4:3", {0, 0, 1024, 768}, {0, 0}, {1024, 768}},
        {"5:4", {0, 0, 1280, 1024}, {0, 32}, {1280, 960}},
        {"5:4 off the origin", {-100, 50, 1180, 1074}, {-100, 82}, {1280, 960}},
        {"16:9", {-171, 0, 1195, 768}, {-171, 0}, {1366, 768}},
        {"16:10", {-102, 0, 1126, 768}, {-102, 0}, {1228, 768}},
    };
    MenuRun run;
    MenuScreen& menu = *run.Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape);
        // The same menu stays open through all the cases, so the panel has to be fitted anew when
        // the view changes, not just when the menu is made. The frame gives it the chance to do
        // so.
        Qel::Application::Instance().screenRectangle = c.view;
        run.Frame(20);
        EXPECT_FLOAT_EQ(menu.GetScreenPanel()->GetPosition().x, c.position.x);
        EXPECT_FLOAT_EQ(menu.GetScreenPanel()->GetPosition().y, c.position.y);
        EXPECT_FLOAT_EQ(menu.GetScreenPanel()->GetSize().x, c.size.x);
        EXPECT_FLOAT_EQ(menu.GetScreenPanel()->GetSize().y, c.size.y);
    }
}

// The wallpaper is one of the numbered markers, counted from 1 up to the first one missing.
TEST(MenuScreenTest, TheWallpaperIsOneOfTheNumberedMarkersFromTheFirst)
{
    struct Case {
        const char* markers;
        std::vector<std::pair<std::string, std::string>> renames;
        std::set<std::string> expected;
    };
    // The names are replaced with their quotes, so just the whole name matches. In the last case
    // "Wall_2" and "Wall_3" still exist, but the count stops at the missing "Wall_1" and the
    // wallpaper is "Plain".
    const Case cases[] = {
        {"three", {}, {"Wall_1", "Wall_2", "Wall_3"}},
        {"one", {{"\"Wall_2\"", "\"Other_2\""}, {"\"Wall_3\"", "\"Other_3\""}}, {"Wall_1"}},
        {"none from 1 (2 and 3 are there)", {{"\"Wall_1\"", "\"Other_1\""}}, {"Plain"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markers);
        MenuRun run;
        for (const auto& [from, to] : c.renames)
            Edit(run.data, "Shell/Menu.scene", from, to);
        std::set<std::string> shown;
        for (uint32_t i = 0; i < 24; ++i) {
            // Fixed seeds make the picks the same every run. The product wraps in 32 bits, and as
            // the factor is odd the 24 seeds all differ.
            Qel::SetRandomSeed(i * 0x9E3779B9u, 0);
            MenuScreen& menu = *run.Open();
            Qel::Actor* wallpapers = menu.GetChild("Wallpapers", true);
            // The pick is read back from the frame the wallpapers stand on: the marker at that
            // frame gives its name. No frame may run between opening the menu and this look.
            for (const auto& entry : wallpapers->GetMarkers())
                if (entry.item->frame == wallpapers->GetFrame())
                    shown.insert(entry.item->name);
            // The menu must be gone before the next round opens another, since a second one is
            // fatal.
            run.Root().GetChildren().Clear();
        }
        // Equal sets check both directions: nothing outside the expected names was shown, and each
        // expected name came up at least once in the 24 rounds.
        EXPECT_EQ(shown, c.expected);
    }
    // The generator is shared by the whole process; without a new seed the tests that follow would
    // continue the fixed sequence.
    Qel::SetRandomSeed(Qel::MakeRandomSeed(), 0);
}

TEST(MenuScreenTest, ShowsThePlayersNameOrTheWelcomeAndPlaysTheTitleMusic)
{
    MenuRun run;
    MenuScreen& menu = *run.Open();
    EXPECT_EQ(PlayerNameShown(menu), "Welcome, swimmer!");
    EXPECT_EQ(GetCurrentMusic(), MenuScreen::kTitleMusic);
    EXPECT_TRUE(menu.IsModal());
    // No frame has run since the menu was opened, so it still stands on the first frame of "Show".
    EXPECT_EQ(menu.GetFrame(), menu.GetMarkers().Find("Show")->frame);
    GetGameData().AddProfile("Ola \"Ink\" Nerita", true);
    // The name is shown as entered, its quotes included, with the exclamation mark added by the
    // menu.
    menu.RefreshPlayerName();
    EXPECT_EQ(PlayerNameShown(menu), "Ola \"Ink\" Nerita!");
    EXPECT_EQ(menu.GetLayers().size(), 5u) << "the layers of \"Menu\" follow the pointer";
}

// Play leads to the first that applies: the level in progress, the stage map once the story has
// begun, the opening cut scene; without a player the name is asked for first.
class MenuPlayTest : public ::testing::Test {
public:
    // The demo level is the first story level and the whole level list at once. Both members are
    // already built when this body runs, so the list is set after the run's own setup.
    MenuPlayTest()
    {
        const std::string level = demo.data.Path(GameTest::DemoLevelData::kLevel);
        g_vars.FirstStoryLevel = level;
        BuildLevelList({level});
    }
    // The level list is global and would otherwise still hold the demo level in later tests. It is
    // cleared before the members are destroyed.
    ~MenuPlayTest() override { ClearLevelList(); }

    // The profile's level, played and left with a checkpoint taken.
    void TakeCheckpoint()
    {
        // Needs a current player, because the checkpoint is looked up in that player's profile
        // below. The root is emptied afterwards, so Play starts with the menu alone. A failed
        // assertion here leaves just this helper, not the test calling it.
        auto* screen = new GameScreen;
        run.Root().GetChildren().Add(screen);
        run.Frames(3);
        screen->TakeCheckpoint();
        run.Root().GetChildren().Clear();
        ASSERT_NE(GetGameData().GetCurrentProfile()->GetSavedGame(), nullptr);
    }

    // Declared before the run, so the level data is built first and outlives the screens that play
    // it.
    const GameTest::DemoLevelData demo;
    MenuRun run;
};

TEST_F(MenuPlayTest, PlayLeadsToTheLevelInProgressTheStageMapOrTheOpeningCutScene)
{
    struct Case {
        const char* situation;
        // Gets the fixture so that a case can call TakeCheckpoint; it runs after the profiles are
        // cleared and before the menu opens.
        std::function<void(MenuPlayTest&)> prepare;
        // The name typed into the new-player dialog; null: the dialog is cancelled.
        const char* typed;
        bool gameScreen;
        // What the screen factory is asked for. The in-game screen does not come through these
        // requests, so its case expects an empty list.
        std::vector<std::string> requests;
    };
    const std::vector<Case> cases = {
        {"a level in progress",
         [](MenuPlayTest& t) {
             GetGameData().AddProfile("Ada", true);
             t.TakeCheckpoint();
         },
         nullptr, true, {}},
        {"story position 3", [](MenuPlayTest&) { GetGameData().AddProfile("Ada", true)->storyPosition = 3; }, nullptr,
         false, {"Map"}},
        {"a new player", [](MenuPlayTest&) { GetGameData().AddProfile("Ada", true); }, nullptr, false,
         {"Comix OpeningCutScene.scene 6 1"}},
        {"nobody, then a name", [](MenuPlayTest&) {}, "  Mara ", false, {"Comix OpeningCutScene.scene 6 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.situation);
        // The cases share one run, so the profiles and the recorded requests of the case before
        // are dropped first, and its screens at the end of the loop.
        GetGameData().Clear();
        run.factory.requests.clear();
        run.factory.answerNull = false;
        c.prepare(*this);
        // Saves add up over the cases and the preparation may save too, so the count is taken here
        // and just the increase is checked.
        const int savesBefore = run.storage.saves;
        MenuScreen& menu = *run.Open();
        run.Frame(20);
        ShellRun::Click(menu, "btnPlay");
        // Only the case with nobody playing gets the dialog. In the others the click alone sets
        // the menu leaving, and these steps are skipped.
        if (c.typed) {
            run.Frame(20);
            auto* dialog = run.Find<NewPlayerDialog>();
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(menu.GetNewPlayerDialog(), dialog);
            EXPECT_EQ(GetCurrentMusic(), MenuScreen::kTitleMusic) << "the music plays on while the name is asked";
            Qel::DynamicCast<Qel::Edit>(dialog->GetChild(NewPlayerDialog::kNameEdit, true))->SetText(c.typed);
            ShellRun::Click(*dialog, "btnOk");
            ASSERT_TRUE(run.RunUntil([&] { return run.Find<NewPlayerDialog>() == nullptr; }));
            ASSERT_NE(GetGameData().GetCurrentProfile(), nullptr);
            // The typed "  Mara " has lost the spaces at both ends.
            EXPECT_EQ(GetGameData().GetCurrentProfile()->name, "Mara");
            EXPECT_EQ(run.StoredNames(), std::vector<std::string>{"Mara"}) << "saved at once";
            EXPECT_EQ(run.storedCurrent, 0);
            EXPECT_GT(run.storage.saves, savesBefore);
        }
        // The choice is readable while the menu still plays its way out, so it has to be checked
        // before MenuGone, after which the menu is no longer there.
        EXPECT_EQ(menu.GetPendingAction(), MenuScreen::Play);
        EXPECT_EQ(GetCurrentMusic(), "") << "the title music fades out";
        ASSERT_TRUE(run.MenuGone());
        // Gives the successor time to be in place before the requests and the root are looked at.
        run.Frames(2);
        EXPECT_EQ(run.factory.requests, c.requests);
        auto* game = run.Find<GameScreen>();
        EXPECT_EQ(game != nullptr, c.gameScreen);
        if (game && std::string(c.situation) == "a level in progress") {
            EXPECT_TRUE(game->IsRestoredFromSnapshot()) << "resumes the level";
        }
        EXPECT_EQ(run.Root().GetChildren().GetCount(), 1u) << "only the screen Play led to";
        run.Root().GetChildren().Clear();
    }
}

TEST_F(MenuPlayTest, CancellingTheNameLeavesTheMenuAsItWas)
{
    MenuScreen& menu = *run.Open();
    ShellRun::Click(menu, "btnPlay");
    run.Frame(20);
    auto* dialog = run.Find<NewPlayerDialog>();
    ASSERT_NE(dialog, nullptr);
    // A name is entered before cancelling, to show that the text is dropped and not taken for a
    // new player.
    Qel::DynamicCast<Qel::Edit>(dialog->GetChild(NewPlayerDialog::kNameEdit, true))->SetText("Mara");
    ShellRun::Click(*dialog, "btnCancel");
    ASSERT_TRUE(run.RunUntil([&] { return run.Find<NewPlayerDialog>() == nullptr; }));
    // Extra frames after the dialog is gone, so that a menu wrongly set leaving would show it in
    // the checks below.
    run.Frames(10);
    EXPECT_EQ(MenuScreen::Instance(), &menu);
    EXPECT_EQ(menu.GetNewPlayerDialog(), nullptr);
    EXPECT_EQ(menu.GetPendingAction(), MenuScreen::Stay);
    EXPECT_EQ(GetGameData().GetProfileCount(), 0);
    EXPECT_EQ(GetCurrentMusic(), MenuScreen::kTitleMusic);
    EXPECT_FALSE(run.storage.stored) << "nothing to save";
    EXPECT_TRUE(run.factory.requests.empty());
    EXPECT_EQ(run.ScreenNames().size(), 1u);
}

// The game keeps four players: when all four exist but none is current, a name entered through
// Play adds nobody, and the menu stays as it was.
TEST_F(MenuPlayTest, AFifthPlayerThroughPlayIsRefusedAndNothingChanges)
{
    {
        GameData four;
        for (const char* name : {"A", "B", "C", "D"})
            four.AddProfile(name, false);
        // Starts empty and grows as the payload is written.
        Qel::MemoryStream stream(0, Qel::MemoryStream::AutoResize);
        four.WritePayload(stream, GameSettings{});
        std::string payload(reinterpret_cast<const char*>(stream.GetData()), size_t(stream.GetSize()));
        // The payload is text, so the state of four players with none current is made by editing
        // it: the 10 characters "Current: 0" become 11. If they were not found, replace would
        // throw on the npos position, so a changed format cannot pass unnoticed.
        payload.replace(payload.find("Current: 0"), 10, "Current: -1");
        Qel::MemoryStream edited(payload.data(), int32_t(payload.size()), 0);
        GameSettings settings;
        std::string error;
        // Reads into the game's own data without going through the storage, so the check at the
        // end that nothing was stored still holds.
        ASSERT_TRUE(GetGameData().ReadPayload(edited, "profiles", settings, error)) << error;
        ASSERT_EQ(GetGameData().GetCurrentProfile(), nullptr);
    }
    MenuScreen& menu = *run.Open();
    // What counts for Play is the current player, not the number of profiles: with four present
    // and none current, the name is still asked for.
    ShellRun::Click(menu, "btnPlay");
    run.Frame(20);
    auto* dialog = run.Find<NewPlayerDialog>();
    ASSERT_NE(dialog, nullptr);
    Qel::DynamicCast<Qel::Edit>(dialog->GetChild(NewPlayerDialog::kNameEdit, true))->SetText("E");
    ShellRun::Click(*dialog, "btnOk");
    ASSERT_TRUE(run.RunUntil([&] { return run.Find<NewPlayerDialog>() == nullptr; }));
    run.Frames(10);
    EXPECT_EQ(MenuScreen::Instance(), &menu);
    EXPECT_EQ(menu.GetPendingAction(), MenuScreen::Stay);
    EXPECT_EQ(GetGameData().GetProfileCount(), 4);
    EXPECT_EQ(GetGameData().GetCurrentProfile(), nullptr);
    EXPECT_FALSE(run.storage.stored);
    EXPECT_EQ(GetCurrentMusic(), MenuScreen::kTitleMusic);
    EXPECT_TRUE(run.factory.requests.empty());
}

TEST(MenuScreenTest, TheButtonsOpenTheirDialogsAboveTheMenu)
{
    MenuRun run;
    MenuScreen& menu = *run.Open();
    ShellRun::Click(menu, "btnProfiles");
    run.Frame(20);
    EXPECT_NE(run.Find<ChoosePlayerDialog>(), nullptr);
    // The clicks go straight to the menu's buttons although a dialog already lies over it. Of
    // these four, just the trophy button leaves a request with the factory; the confirmation is
    // found in the root.
    ShellRun::Click(menu, "btnClose");
    ShellRun::Click(menu, "btnTrophy");
    ShellRun::Click(menu, "btnOptions");
    ShellRun::Click(menu, "btnHelp");
    run.Frame(20);
    EXPECT_NE(run.Find<ConfirmDialog>(), nullptr);
    EXPECT_EQ(run.factory.requests, std::vector<std::string>{"Achievements"});
    // The root's screens are listed from front to back, so the last name is the lowest screen.
    EXPECT_EQ(run.ScreenNames().back(), "MenuScreen") << "the menu stays under them";
    EXPECT_EQ(menu.GetPendingAction(), MenuScreen::Stay);
}

TEST(MenuScreenTest, TheCheatKeysReplayTheCutScenesOrEndInTheCredits)
{
    struct Case {
        const char* key;
        const char* request;
        bool menuStays;
    };
    // Requests are compared as whole strings. The opening scene replayed by F1 ends in 3, where
    // the one Play leads to ends in 1.
    const Case cases[] = {
        {"F1", "Comix OpeningCutScene.scene 6 3", true},     {"F2", "Comix EndOfStage1CutScene.scene 3 3", true},
        {"F3", "Comix EndOfStage2CutScene.scene 3 3", true}, {"F4", "Comix EndOfStage3CutScene.scene 2 3", true},
        {"F5", "Comix EndOfStage4CutScene.scene 2 3", true}, {"F6", "Comix FinalCutScene.scene 4 3", true},
        {"F8", "FinalCredits", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        MenuRun run;
        MenuScreen& menu = *run.Open();
        // Each case has a new run, and this press relies on the cheat keys being off again
        // although the case before switched them on.
        menu.OnInput(Key(c.key));
        EXPECT_TRUE(run.factory.requests.empty()) << "only with the cheat keys on";
        EXPECT_EQ(GetCurrentMusic(), MenuScreen::kTitleMusic);

        SetCheatKeysEnabled(true);
        menu.OnInput(Key(c.key));
        // The same key name from another device must do nothing: the list below still holds one
        // request, not two.
        menu.OnInput(Qel::InputEvent(Qel::ButtonPressed, "JOYSTICK", 0, c.key));
        EXPECT_EQ(run.factory.requests, std::vector<std::string>{c.request});
        EXPECT_EQ(GetCurrentMusic(), "");
        run.Frames(2);
        EXPECT_EQ(MenuScreen::Instance() != nullptr, c.menuStays);
        // The requested screen is in front whether the menu stays beneath it or has gone.
        EXPECT_EQ(run.ScreenNames().front(), c.request);
    }
}

TEST(MenuScreenTest, AMenuThatIsLeavingTakesNoMoreButtonsOrKeys)
{
    // The two ways out: a button press that leads on through Play, and a cheat key that leads to
    // the credits.
    for (const char* leaving : {"btnPlay", "F8"}) {
        SCOPED_TRACE(leaving);
        MenuRun run;
        GetGameData().AddProfile("Ada", true);
        SetCheatKeysEnabled(true);
        MenuScreen& menu = *run.Open();
        run.Frame(20);
        if (std::string(leaving) == "F8")
            menu.OnInput(Key("F8"));
        else
            ShellRun::Click(menu, "btnPlay");
        EXPECT_TRUE(menu.IsLeaving());
        // F8 has made its request by now, so the later presses are measured against a copy of the
        // list instead of a fixed number.
        const std::vector<std::string> requests = run.factory.requests;
        for (const char* button : {"btnPlay", "btnProfiles", "btnClose", "btnTrophy", "BtnMoreGames"})
            ShellRun::Click(menu, button);
        for (const char* key : {"F1", "F8"})
            menu.OnInput(Key(key));
        EXPECT_EQ(run.factory.requests, requests);
        // Long enough for the menu to leave and for a dialog opened by one of the ignored presses
        // to turn up. From here on the menu reference is dead.
        run.Frames(60);
        EXPECT_EQ(MenuScreen::Instance(), nullptr);
        EXPECT_EQ(run.Count<ChoosePlayerDialog>(), 0);
        EXPECT_EQ(run.Count<ConfirmDialog>(), 0);
        EXPECT_EQ(run.Root().GetChildren().GetCount(), 1u) << "only the one successor";
        EXPECT_EQ(run.factory.requests.size(), 1u);
    }
}

TEST(MenuScreenDeathTest, ASecondMenuIsFatal)
{
    // The block runs in a child process, so the fatal end does not stop the other tests; the text
    // must appear in what the child writes to its error output.
    EXPECT_DEATH(
        {
            MenuRun run;
            run.Open();
            run.Open();
        },
        "One menu at a time");
}

// A layout without a node the screen needs ends the game, naming the node.
TEST(MenuScreenDeathTest, AMissingMandatoryNodeIsFatalAndNamed)
{
    struct Case {
        const char* file;
        const char* node;
        std::function<void(ShellRun&)> open;
    };
    // Takes a function that makes the screen, not a screen: it must be built in the child process,
    // after the layout has been edited. It is captured by copy, as the parameter is gone when the
    // returned function runs.
    const auto open = [](auto screen) {
        return [screen](ShellRun& run) { run.Root().GetChildren().Add(screen()); };
    };
    const Case cases[] = {
        {"Shell/Menu.scene", "Screen", open([] { return new MenuScreen; })},
        {"Shell/Menu.scene", "Menu", open([] { return new MenuScreen; })},
        {"Shell/ProfileSelect.scene", "Selection", open([] { return new ChoosePlayerDialog; })},
        {"Shell/ProfileSelect.scene", "Player03", open([] { return new ChoosePlayerDialog; })},
        {"Shell/ProfileNew.scene", "editName", open([] { return new NewPlayerDialog; })},
        {"Shell/ProfileNew.scene", "btnCancel", open([] { return new NewPlayerDialog; })},
        {"Shell/Confirm.scene", "BtnOk", open([] { return new ConfirmDialog; })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.node);
        // Renaming the node hides it from the screen's lookup while the layout stays well formed.
        // For Confirm.scene, Name "BtnOk" becomes Name "Renamed", and the game must end with
        // "Object not found: BtnOk".
        EXPECT_DEATH(
            {
                MenuRun run;
                Edit(run.data, c.file, std::string("Name \"") + c.node + "\"", "Name \"Renamed\"");
                c.open(run);
            },
            std::string("Object not found: ") + c.node);
    }
}
