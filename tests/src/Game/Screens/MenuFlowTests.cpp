// The game's first screens run headless on the demo data, drawn on the headless device, as a
// player goes through them: the splash into the menu, a new player made through the profile list
// and shown on the menu, and Play after a restart that reads the profile file: the level in
// progress resumes, a story under way opens the stage map. The frames of the menu and of the
// profile list are compared with the golden pictures "golden/Menu.png" and
// "golden/ProfileSelect.png" of the test data, each channel within a tolerance, all but a small
// share of the pixels; with QEL_UPDATE_GOLDEN=1 in the environment (or a picture missing) they
// are written instead, to be looked at and committed.

#include "Support/DemoScreen.h"
#include "Support/ShellRun.h"

#include "src/Game/LevelList.h"
#include "src/Game/Profile.h"
#include "src/Game/Screens/ChoosePlayerDialog.h"
#include "src/Game/Screens/GameScreen.h"
#include "src/Game/Screens/MapScreen.h"
#include "src/Game/Screens/MenuScreen.h"
#include "src/Game/Screens/NewPlayerDialog.h"
#include "src/Game/Screens/SplashScreen.h"

#include "QelEngine/Common/Button.h"
#include "QelEngine/Common/Edit.h"
#include "QelEngine/Common/InputEvent.h"
#include "QelEngine/Common/Random.h"
#include "QelEngine/Common/StringUtils.h"
#include "QelEngine/Common/Text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

using GameTest::Picture;
using GameTest::ShellRun;

namespace {

constexpr int kWidth = 512;
constexpr int kHeight = 384;
constexpr int kTolerance = 6;               // per channel, of 255
constexpr double kDifferingShare = 0.001;   // of the pixels
constexpr int kAllowed = int(kDifferingShare * kWidth * kHeight);

class MenuFlow : public ShellRun {
public:
    MenuFlow() : ShellRun(WithDevice, kWidth, kHeight)
    {
        const std::string level = demo.data.Path(GameTest::DemoLevelData::kLevel);
        g_vars.FirstStoryLevel = level;
        BuildLevelList({level});
        // The menu's wallpaper is picked at random: the same one every run.
        Qel::SetRandomSeed(7, 0);
    }
    ~MenuFlow()
    {
        Qel::SetRandomSeed(Qel::MakeRandomSeed(), 0);
        ClearLevelList();
    }

    // The start as the program makes it: the profile file read, then the splash, which a key
    // press skips through to the menu.
    MenuScreen* StartToMenu()
    {
        GameData& data = GetGameData();
        data.Clear();
        bool fullscreen = false;
        data.Load(fullscreen);
        Root().GetChildren().Add(ScreenFactory::CreateSplashScreen());
        const Qel::InputEvent press(Qel::ButtonPressed, "KEYBOARD", 0, "SPACE");
        EXPECT_TRUE(RunUntil([&] {
            if (auto* splash = Find<SplashScreen>())
                splash->OnInput(press);
            return MenuScreen::Instance() != nullptr && Find<SplashScreen>() == nullptr;
        }));
        // "Show" runs to its end.
        Frames(40);
        EXPECT_EQ(Count<MenuScreen>(), 1);
        return MenuScreen::Instance();
    }

    // Frames until the front screen is of that class and nothing else is closing.
    template <class T>
    T* Front()
    {
        T* found = nullptr;
        EXPECT_TRUE(RunUntil([&] {
            found = Root().GetChildren().GetCount() ? dynamic_cast<T*>(Root().GetChildren().Get(0)) : nullptr;
            return found && Count<Window>() <= 1 && Count<MenuScreen>() <= 1;
        }));
        Frames(20);
        return found;
    }

    // The whole root drawn as the application draws it: the logical screen on the window.
    Picture Draw()
    {
        Qel::DX8Renderer& renderer = Device().renderer;
        Root().AcquireResources();
        renderer.BeginRenderFrame();
        renderer.ClearScreen(Qel::Color(0xFF000000u));
        renderer.SetProjection2d(Qel::Vector2(0, 0), Qel::Vector2(1024, 768));
        Root().RenderStandalone();
        renderer.EndRenderFrame();
        Root().ReleaseResources();
        Picture frame{kWidth, kHeight, Device().host.frames.back()};
        for (uint32_t& pixel : frame.pixels)
            pixel |= 0xFF000000u;
        return frame;
    }

    const GameTest::DemoLevelData demo;
};

std::string ShownName(MenuScreen& menu)
{
    std::vector<Qel::Text*> texts;
    FindTextsByName(menu, "PlayerName", texts, true, false);
    return texts.empty() ? std::string() : texts.front()->GetText();
}

int CountDiffering(const Picture& a, const Picture& b)
{
    int differing = 0;
    for (size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i)
        for (int shift = 0; shift < 24; shift += 8)
            if (std::abs(int(a.pixels[i] >> shift & 0xFF) - int(b.pixels[i] >> shift & 0xFF)) > kTolerance) {
                ++differing;
                break;
            }
    return differing;
}

// The frame against its golden picture; each mutation (drawn beside it) must fail the comparison.
void CompareWithGolden(const Picture& frame, const std::vector<std::pair<const char*, Picture>>& mutated,
                       const std::string& name)
{
    const auto shown = std::count_if(frame.pixels.begin(), frame.pixels.end(), [](uint32_t pixel) {
        return (pixel >> 16 & 0xFF) > 8 || (pixel >> 8 & 0xFF) > 8 || (pixel & 0xFF) > 8;
    });
    ASSERT_GT(shown, kWidth * kHeight / 4) << name << ": the frame shows next to nothing";
    for (const auto& [what, picture] : mutated)
        EXPECT_GT(CountDiffering(picture, frame), 2 * kAllowed) << what << " would pass the comparison";

    const std::string golden = std::string(QEL_TEST_DATA_DIR) + "/golden/" + name + ".png";
    const char* update = std::getenv("QEL_UPDATE_GOLDEN");
    if ((update && std::string(update) == "1") || !std::filesystem::exists(golden)) {
        ASSERT_TRUE(frame.Write(golden)) << golden;
        std::cout << "Wrote the golden picture " << golden << "; look at it and commit it\n";
        return;
    }
    Picture expected;
    ASSERT_TRUE(expected.Read(golden)) << golden;
    ASSERT_EQ(expected.width, kWidth);
    ASSERT_EQ(expected.height, kHeight);
    const int differing = CountDiffering(frame, expected);
    if (differing > kAllowed) {
        const std::string actual = ::testing::TempDir() + name + ".actual.png";
        frame.Write(actual);
        ADD_FAILURE() << differing << " pixels differ from " << golden << " by more than " << kTolerance
                      << "; the frame is in " << actual;
    }
}

Picture DrawWith(MenuFlow& flow, const std::function<void()>& apply, const std::function<void()>& undo)
{
    // A frame of no time lets the controls' skins take their new text.
    apply();
    flow.Frame(0);
    Picture picture = flow.Draw();
    undo();
    flow.Frame(0);
    return picture;
}

} // namespace

TEST(MenuFlowGlTest, FromTheSplashANewPlayerMadeInTheListIsShownOnTheMenu)
{
    MenuFlow flow;
    MenuScreen* menu = flow.StartToMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(ShownName(*menu), "Welcome, swimmer!");

    ShellRun::Click(*menu, "btnProfiles");
    auto* list = flow.Front<ChoosePlayerDialog>();
    ASSERT_NE(list, nullptr);
    ShellRun::Click(*list, "btnNew");
    auto* dialog = flow.Front<NewPlayerDialog>();
    ASSERT_NE(dialog, nullptr);
    auto* edit = Qel::DynamicCast<Qel::Edit>(dialog->GetChild(NewPlayerDialog::kNameEdit, true));
    for (char16_t unit : Qel::Utf8ToUtf16("Marina"))
        edit->AppendChar(uint16_t(unit));
    dialog->OnInput(Qel::InputEvent(Qel::ButtonPressed, "KEYBOARD", 0, "RETURN"));
    list = flow.Front<ChoosePlayerDialog>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(flow.StoredNames(), std::vector<std::string>{"Marina"});
    EXPECT_EQ(flow.storedCurrent, 0);

    // The list over the menu.
    {
        auto* slot = Qel::DynamicCast<Qel::Button>(list->GetChild("Player01", true));
        Qel::Actor* selection = list->GetChild("Selection", true);
        const Picture frame = flow.Draw();
        std::vector<std::pair<const char*, Picture>> mutated;
        mutated.emplace_back("another name in the slot",
                             DrawWith(flow, [&] { slot->SetText("Wilhelmina"); }, [&] { slot->SetText("Marina"); }));
        mutated.emplace_back("no selection marked",
                             DrawWith(
                                 flow, [&] { selection->PlayMarker("Hidden"); }, [&] { selection->PlayMarker("01"); }));
        CompareWithGolden(frame, mutated, "ProfileSelect");
    }

    ShellRun::Click(*list, "btnOk");
    ASSERT_TRUE(flow.RunUntil([&] { return flow.Count<ChoosePlayerDialog>() == 0; }));
    flow.Frames(20);
    EXPECT_EQ(MenuScreen::Instance(), menu) << "the same menu, under the list all along";
    EXPECT_EQ(flow.Root().GetChildren().GetCount(), 1u);
    EXPECT_EQ(ShownName(*menu), "Marina!");

    // The menu with the new player's name.
    {
        auto* play = Qel::DynamicCast<Qel::Button>(menu->GetChild("btnPlay", true));
        const Picture frame = flow.Draw();
        std::vector<std::pair<const char*, Picture>> mutated;
        mutated.emplace_back("the welcome instead of the name",
                             DrawWith(
                                 flow, [&] { SetTextByName(*menu, "PlayerName", "Welcome, swimmer!"); },
                                 [&] { SetTextByName(*menu, "PlayerName", "Marina!"); }));
        mutated.emplace_back("no Play button",
                             DrawWith(flow, [&] { play->SetVisible(false); }, [&] { play->SetVisible(true); }));
        CompareWithGolden(frame, mutated, "Menu");
    }

    ShellRun::Click(*menu, "btnPlay");
    ASSERT_TRUE(flow.RunUntil([&] { return MenuScreen::Instance() == nullptr; }));
    flow.Frames(2);
    EXPECT_EQ(flow.factory.requests, std::vector<std::string>{"Comix OpeningCutScene.scene 6 1"});
}

TEST(MenuFlowGlTest, AfterARestartPlayResumesTheLevelInProgress)
{
    MenuFlow flow;
    GetGameData().AddProfile("Ada", true);
    {
        auto* screen = new GameScreen;
        flow.Root().GetChildren().Add(screen);
        flow.Frames(5);
        screen->TakeCheckpoint();
        flow.Root().GetChildren().Clear();
    }
    ASSERT_TRUE(flow.storage.stored) << "the checkpoint is in the profile file";

    MenuScreen* menu = flow.StartToMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(GetGameData().GetCurrentProfile()->GetSavedGame(), nullptr) << "read back from the file";
    EXPECT_EQ(ShownName(*menu), "Ada!");
    ShellRun::Click(*menu, "btnPlay");
    auto* game = flow.Front<GameScreen>();
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(flow.Count<MenuScreen>(), 0);
    EXPECT_TRUE(game->IsRestoredFromSnapshot());
    EXPECT_NE(game->GetLevel(), nullptr);
    EXPECT_TRUE(flow.factory.requests.empty());
}

TEST(MenuFlowGlTest, AfterARestartAStoryUnderWayOpensTheStageMap)
{
    MenuFlow flow;
    GetGameData().AddProfile("Ada", true)->storyPosition = 1;
    GetGameData().Save();
    MenuScreen* menu = flow.StartToMenu();
    ASSERT_NE(menu, nullptr);
    ShellRun::Click(*menu, "btnPlay");
    ASSERT_TRUE(flow.RunUntil([&] { return MenuScreen::Instance() == nullptr; }));
    flow.Frames(2);
    EXPECT_EQ(flow.factory.requests, std::vector<std::string>{"Map"});
    EXPECT_EQ(flow.ScreenNames(), std::vector<std::string>{"Map"});
}

// The game's own stage map after Play, on the story's fifty levels: with the story at its second
// level the map opens on it, its frame matches "golden/StageSelect.png", and its Play starts that
// level in the in-game screen.
TEST(MenuFlowGlTest, AStoryUnderWayPlaysItsLevelFromTheStageMap)
{
    MenuFlow flow;
    std::vector<std::string> levels;
    for (int i = 1; i <= 50; ++i)
        levels.push_back(flow.data.Path(Qel::Sprintf("Data/Levels/Level%02d.vql", i)));
    g_vars.FirstStoryLevel = levels.front();
    BuildLevelList(levels);
    ScreenFactory::InstallStandIn(nullptr);
    Profile* player = GetGameData().AddProfile("Ada", true);
    player->storyPosition = 1;
    player->furthestStoryPosition = 1;
    GetGameData().Save();
    MenuScreen* menu = flow.StartToMenu();
    ASSERT_NE(menu, nullptr);
    ShellRun::Click(*menu, "btnPlay");
    auto* map = flow.Front<MapScreen>();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(flow.Count<MenuScreen>(), 0);
    EXPECT_EQ(map->GetSelectedLevel(), 1);
    EXPECT_TRUE(map->IsStandalone());

    Qel::Graphic* panel = map->GetLevelPanel(0);
    Qel::Actor& chosenLook = MapScreen::GetLook(*map->GetLevelButton(0, 1));
    CompareWithGolden(flow.Draw(),
                      {{"without the level panel", DrawWith(flow, [&] { panel->SetVisible(false); },
                                                            [&] { panel->SetVisible(true); })},
                       {"with the first level chosen", DrawWith(flow, [&] { chosenLook.PlayMarker("Def"); },
                                                                [&] { chosenLook.PlayMarker("Select"); })}},
                      "StageSelect");

    ShellRun::Click(*map, "BtnPlay");
    auto* game = flow.Front<GameScreen>();
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(flow.Count<MapScreen>(), 0);
    EXPECT_EQ(game->GetCurrentLevelIndex(), FindLevelIndex(levels[1]));
    ASSERT_NE(game->GetLevel(), nullptr);
    EXPECT_TRUE(flow.factory.requests.empty());
}
