// The stage map on the demo's scene and skin: which stages and levels it opens for a profile, their
// pictures, stars and the stage's score; hovering and switching with the pointer; and how it hands
// over: standalone to the in-game screen or the menu, owned to the in-game screen that polls it.

#include "src/Game/Screens/MapScreen.h"

#include "Support/DemoScreen.h"
#include "Support/ShellRun.h"

#include "src/Game/LevelList.h"
#include "src/Game/Profile.h"
#include "src/Game/Screens/GameScreen.h"
#include "src/Game/Screens/MenuScreen.h"

#include "QelEngine/Common/FocusNavigator.h"
#include "QelEngine/Common/InputEvent.h"
#include "QelEngine/Common/MemoryStream.h"
#include "QelEngine/Common/SkinnedControl.h"
#include "QelEngine/Common/SoundSystem.h"
#include "QelEngine/Common/StringUtils.h"
#include "QelEngine/Common/Text.h"

#include "Support/ActorMarkers.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using GameTest::ShellRun;

namespace {

using GameTest::MarkerAtFrame;

// The demo's fifty story levels, a player with the given position and progress, a focus navigator
// of its own, and the map under the root.
class MapRun : public ShellRun {
public:
    MapRun()
    {
        std::vector<std::string> files;
        for (int i = 1; i <= 50; ++i)
            files.push_back(data.Path(Qel::Sprintf("Data/Levels/Level%02d.vql", i)));
        m_firstStoryLevel = g_vars.FirstStoryLevel;
        g_vars.FirstStoryLevel = files.front();
        BuildLevelList(files);
        GetGameData().AddProfile("Mapper", true);
        Qel::Application& app = Qel::Application::Instance();
        m_navigator = std::move(app.focusNavigator);
        app.focusNavigator = std::make_unique<Qel::FocusNavigator>();
        app.focusNavigator->SetRoot(&Root());
    }
    ~MapRun()
    {
        Root().GetChildren().Clear();
        Qel::Actor::DeleteQueuedActors();
        Qel::Application::Instance().focusNavigator = std::move(m_navigator);
        ClearLevelList();
        g_vars.FirstStoryLevel = m_firstStoryLevel;
    }
    MapRun(const MapRun&) = delete;
    MapRun& operator=(const MapRun&) = delete;

    static Profile& Player() { return *GetGameData().GetCurrentProfile(); }
    static void Result(int32_t storyPosition, int32_t score, int32_t stars)
    {
        Player().RecordLevelResult(GetLevelName(StoryIndexToLevelIndex(storyPosition)), score, stars);
    }
    MapScreen& Open(bool standalone = true)
    {
        map = new MapScreen(standalone);
        Root().GetChildren().Add(map);
        Frame(0);
        return *map;
    }
    // The pointer of device 0 over the control (null: over nothing), then a frame.
    void Hover(Qel::Control* control)
    {
        Qel::Application::Instance().focusNavigator->SetPointerControl(0, control);
        Frame(0);
    }
    void Press() { map->OnInput(Qel::InputEvent(Qel::ButtonPressed, "VIRTUAL", 0, "BUTTON_A")); }

    MapScreen* map = nullptr;

private:
    std::string m_firstStoryLevel;
    std::unique_ptr<Qel::FocusNavigator> m_navigator;
};

std::string StagePicture(MapScreen& map, int32_t stage)
{
    return MarkerAtFrame(MapScreen::GetStatePicture(*map.GetStageButton(stage), "Stage"));
}

std::string LevelPicture(MapScreen& map, int32_t level)
{
    return MarkerAtFrame(MapScreen::GetStatePicture(*map.GetLevelButton(map.GetCurrentStage(), level), "Level"));
}

std::string Look(Qel::SkinnedControl* button)
{
    return MarkerAtFrame(MapScreen::GetLook(*button));
}

std::string Label(MapScreen& map, const char* name)
{
    std::vector<Qel::Text*> texts;
    FindTextsByName(map, name, texts, true, false);
    return texts.empty() ? std::string() : texts.front()->GetText();
}

} // namespace

// What the map opens for a profile: the stages up to progress / 10, the levels of the last open
// stage up to progress mod 10, the current stage and level from the position (never beyond the
// progress), and values outside the story taken as its nearest level.
TEST(MapScreenTest, ProgressAndPositionDecideWhatIsOpenAndChosen)
{
    const struct {
        int32_t progress, position;
        int32_t stage, unlockedStage, level, unlockedLevel;
    } cases[] = {
        {0, 0, 0, 0, 0, 0},     {9, 9, 0, 0, 9, 9},     {10, 10, 1, 1, 0, 0},  {37, 37, 3, 3, 7, 7},
        {49, 49, 4, 4, 9, 9},   {49, 3, 0, 4, 3, 9},    {37, 49, 3, 3, 7, 7},  {12, 8, 0, 1, 8, 9},
        {-7, -3, 0, 0, 0, 0},   {70, 1000, 4, 4, 9, 9}, {15, -1, 0, 1, 0, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Qel::Sprintf("progress %d, position %d", c.progress, c.position));
        MapRun run;
        MapRun::Player().furthestStoryPosition = c.progress;
        MapRun::Player().storyPosition = c.position;
        MapScreen& map = run.Open();
        EXPECT_EQ(map.GetCurrentStage(), c.stage);
        EXPECT_EQ(map.GetUnlockedStage(), c.unlockedStage);
        EXPECT_EQ(map.GetSelectedLevel(), c.level);
        EXPECT_EQ(map.GetUnlockedLevel(), c.unlockedLevel);
        for (int32_t s = 0; s < MapScreen::kStages; ++s) {
            EXPECT_EQ(StagePicture(map, s), s <= c.unlockedStage ? "Unlocked" : "Locked") << "stage " << s;
            EXPECT_EQ(Look(map.GetStageButton(s)), s == c.stage ? "Select" : "Def") << "stage " << s;
            EXPECT_EQ(map.GetLevelPanel(s)->IsVisible(), s == c.stage) << "stage " << s;
            EXPECT_TRUE(map.GetStageButton(s)->IsFocusable());
        }
        for (int32_t i = 0; i < MapScreen::kLevelsPerStage; ++i) {
            EXPECT_EQ(LevelPicture(map, i), i <= c.unlockedLevel ? "Unlocked" : "Locked") << "level " << i;
            EXPECT_EQ(Look(map.GetLevelButton(c.stage, i)), i == c.level ? "Select" : "Def") << "level " << i;
        }
        EXPECT_EQ(MarkerAtFrame(*map.GetChild("Stars", true)), "Star0");
        EXPECT_EQ(MarkerAtFrame(*map.GetChild("StageName", true)), Qel::Sprintf("Stage%d", c.stage + 1));
        EXPECT_EQ(Label(map, "StageNumber"), Qel::Sprintf("Stage %d:", c.stage + 1));
        EXPECT_EQ(Label(map, "NumbersScore"), "Score 0");
        EXPECT_TRUE(map.IsModal());
        EXPECT_EQ(GetCurrentMusic(), MapScreen::kMusic);
    }
}

// The best results give each stage its picture and summed score, each level of the shown stage its
// picture and stars; a locked stage counts nothing.
TEST(MapScreenTest, ResultsGiveStagePicturesScoresAndStars)
{
    MapRun run;
    MapRun::Player().furthestStoryPosition = 37;
    MapRun::Player().storyPosition = 5;
    for (int32_t i = 0; i < 10; ++i)
        MapRun::Result(i, 1000 + i, 4);          // stage 1: perfect
    for (int32_t i = 10; i < 20; ++i)
        MapRun::Result(i, 500, i == 13 ? 1 : 4); // stage 2: complete
    MapRun::Result(25, 2500, 2);                 // stage 3: one level only
    MapRun::Result(45, 9999, 4);                 // stage 5 is locked
    MapScreen& map = run.Open();
    const char* pictures[] = {"Perfect", "Complete", "Unlocked", "Unlocked", "Locked"};
    const int32_t scores[] = {10045, 5000, 2500, 0, 0};
    for (int32_t s = 0; s < MapScreen::kStages; ++s) {
        EXPECT_EQ(StagePicture(map, s), pictures[s]) << s;
        EXPECT_EQ(map.GetStageScore(s), scores[s]) << s;
    }
    EXPECT_EQ(Label(map, "NumbersScore"), "Score " + FormatThousands(10045));
    EXPECT_EQ(map.GetLevelStars(5), 4);
    EXPECT_EQ(MarkerAtFrame(*map.GetChild("Stars", true)), "Star4");
    EXPECT_EQ(LevelPicture(map, 0), "Perfect");

    // To stage 2, where level 4 (index 3) has one star.
    run.Hover(map.GetStageButton(1));
    run.Press();
    EXPECT_EQ(map.GetCurrentStage(), 1);
    EXPECT_EQ(LevelPicture(map, 3), "Complete");
    EXPECT_EQ(LevelPicture(map, 4), "Perfect");
    EXPECT_EQ(map.GetLevelStars(3), 1);
    run.Hover(map.GetLevelButton(1, 3));
    run.Press();
    EXPECT_EQ(MarkerAtFrame(*map.GetChild("Stars", true)), "Star1");
    // Stage 4, the last open one, opens up to level 8 (progress 37).
    run.Hover(map.GetStageButton(3));
    run.Press();
    EXPECT_EQ(map.GetUnlockedLevel(), 7);
    EXPECT_EQ(LevelPicture(map, 7), "Unlocked");
    EXPECT_EQ(LevelPicture(map, 8), "Locked");
}

// A profile's scores are any ints: a stage's sum is held to the int range.
TEST(MapScreenTest, StageScoresOfAnEditedProfileAreHeldToTheIntRange)
{
    MapRun run;
    MapRun::Player().furthestStoryPosition = 29;
    for (int32_t i = 0; i < 10; ++i) {
        MapRun::Result(i, INT32_MAX, 4);
        MapRun::Result(10 + i, INT32_MIN, 1);
        MapRun::Result(20 + i, i % 2 ? INT32_MAX : INT32_MIN, 2);
    }
    MapScreen& map = run.Open();
    EXPECT_EQ(map.GetStageScore(0), INT32_MAX);
    EXPECT_EQ(map.GetStageScore(1), INT32_MIN);
    EXPECT_EQ(map.GetStageScore(2), -5);
    EXPECT_EQ(Label(map, "NumbersScore"), "Score " + FormatThousands(INT32_MAX));
}

// The pointer over an open stage or level shows "Over" on it and "Def" again when it leaves;
// locked ones and the current ones are not hovered or not lit. A press switches stage (keeping the
// level number while it is open there) or level, with the sound; the current ones do nothing.
TEST(MapScreenTest, HoverAndSwitchingFollowThePointer)
{
    MapRun run;
    MapRun::Player().furthestStoryPosition = 23;
    MapRun::Player().storyPosition = 8;
    MapScreen& map = run.Open();
    ASSERT_EQ(map.GetCurrentStage(), 0);
    ASSERT_EQ(map.GetSelectedLevel(), 8);

    run.Hover(map.GetStageButton(1));
    EXPECT_EQ(map.GetHoveredStage(), 1);
    EXPECT_EQ(Look(map.GetStageButton(1)), "Over");
    run.Hover(map.GetStageButton(3));
    EXPECT_EQ(map.GetHoveredStage(), -1) << "a locked stage is never hovered";
    EXPECT_EQ(Look(map.GetStageButton(1)), "Def");
    EXPECT_EQ(Look(map.GetStageButton(3)), "Def");
    run.Hover(map.GetStageButton(0));
    EXPECT_EQ(map.GetHoveredStage(), 0);
    EXPECT_EQ(Look(map.GetStageButton(0)), "Select") << "the current stage keeps its look";

    // Pressing the current stage or the chosen level changes nothing and plays nothing.
    Qel::SoundSystem& sound = Qel::SoundSystem::Instance();
    const uint32_t before = sound.FindChannelOfSound(MapScreen::kSwitchSound, 0);
    run.Press();
    run.Hover(map.GetLevelButton(0, 8));
    run.Press();
    EXPECT_EQ(map.GetCurrentStage(), 0);
    EXPECT_EQ(map.GetSelectedLevel(), 8);
    EXPECT_EQ(sound.FindChannelOfSound(MapScreen::kSwitchSound, 0), before);

    // To stage 3, open up to level 4: the level number is clamped.
    run.Hover(map.GetStageButton(2));
    run.Press();
    EXPECT_EQ(map.GetCurrentStage(), 2);
    EXPECT_EQ(map.GetUnlockedLevel(), 3);
    EXPECT_EQ(map.GetSelectedLevel(), 3);
    EXPECT_EQ(Look(map.GetStageButton(2)), "Press");
    EXPECT_EQ(Look(map.GetStageButton(0)), "Def");
    EXPECT_TRUE(map.GetLevelPanel(2)->IsVisible());
    EXPECT_FALSE(map.GetLevelPanel(0)->IsVisible());
    EXPECT_EQ(Label(map, "StageNumber"), "Stage 3:");
    EXPECT_EQ(MarkerAtFrame(*map.GetChild("StageName", true)), "Stage3");
    if (sound.IsInitialized()) {
        EXPECT_NE(sound.FindChannelOfSound(MapScreen::kSwitchSound, 0), 0u);
    }

    // Levels: a locked one is not hovered; an open one is chosen.
    run.Hover(map.GetLevelButton(2, 6));
    EXPECT_EQ(map.GetHoveredLevel(), -1);
    run.Press();
    EXPECT_EQ(map.GetSelectedLevel(), 3);
    run.Hover(map.GetLevelButton(2, 1));
    EXPECT_EQ(map.GetHoveredLevel(), 1);
    EXPECT_EQ(Look(map.GetLevelButton(2, 1)), "Over");
    run.Press();
    EXPECT_EQ(map.GetSelectedLevel(), 1);
    EXPECT_EQ(Look(map.GetLevelButton(2, 1)), "Press");
    EXPECT_EQ(Look(map.GetLevelButton(2, 3)), "Def");

    // Back to stage 1, where every level is open: the number is kept.
    run.Hover(map.GetStageButton(0));
    run.Press();
    EXPECT_EQ(map.GetSelectedLevel(), 1);
    EXPECT_EQ(map.GetUnlockedLevel(), 9);
    // Each switch shows the scene's label with the new stage alone.
    for (int32_t s : {1, 2, 0, 1}) {
        run.Hover(map.GetStageButton(s));
        run.Press();
        EXPECT_EQ(Label(map, "StageNumber"), Qel::Sprintf("Stage %d:", s + 1));
        EXPECT_EQ(Label(map, "NumbersScore"), "Score 0");
    }
}

// Standalone, Play sets the chosen story position, drops the level in progress and, once the hide
// has run, posts the in-game screen once; Back posts the menu.
TEST(MapScreenTest, StandalonePlayAndBackPostTheirSuccessorOnce)
{
    for (const bool play : {true, false}) {
        SCOPED_TRACE(play ? "Play" : "Back");
        MapRun run;
        MapRun::Player().furthestStoryPosition = 14;
        MapRun::Player().storyPosition = 3;
        MapRun::Player().SetSavedGame(std::make_unique<Qel::MemoryStream>("saved", 5, 0));
        MapScreen& map = run.Open();
        run.Frames(20);
        run.Hover(map.GetStageButton(1));
        run.Press();
        run.Hover(map.GetLevelButton(1, 2));
        run.Press();
        ShellRun::Click(map, play ? "BtnPlay" : "BtnBack");
        EXPECT_EQ(map.GetExitAction(), play ? MapScreen::Play : MapScreen::Back);
        EXPECT_EQ(map.GetOverlayResult(), play ? 1 : 2);
        ShellRun::Click(map, play ? "BtnBack" : "BtnPlay");
        EXPECT_EQ(map.GetExitAction(), play ? MapScreen::Play : MapScreen::Back) << "the first choice holds";
        EXPECT_EQ(MapRun::Player().storyPosition, play ? 12 : 3);
        EXPECT_EQ(MapRun::Player().GetSavedGame() == nullptr, play);
        ASSERT_TRUE(run.RunUntil([&] { return run.Find<MapScreen>() == nullptr; }));
        run.Frames(2);
        EXPECT_EQ(run.Count<GameScreen>(), play ? 1 : 0);
        EXPECT_EQ(run.Count<MenuScreen>(), play ? 0 : 1);
        if (play) {
            EXPECT_EQ(run.Find<GameScreen>()->GetCurrentLevelIndex(), StoryIndexToLevelIndex(12));
        }
    }
}

// Owned by the in-game screen, the map stops after its hide and waits to be deleted.
TEST(MapScreenTest, AnOwnedMapWaitsForItsOwner)
{
    MapRun run;
    MapScreen& map = run.Open(false);
    ShellRun::Click(map, "BtnBack");
    run.Frames(60);
    EXPECT_EQ(run.Find<MapScreen>(), &map);
    EXPECT_FALSE(map.IsPlaying());
    EXPECT_EQ(map.GetOverlayResult(), 2);
    EXPECT_EQ(run.Count<MenuScreen>(), 0);
}
