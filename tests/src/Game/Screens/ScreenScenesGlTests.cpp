// Every screen and dialog of the game opened through the game's factory on the demo data, with its
// skin and dictionary: it holds the nodes its code looks up, with the markers the code plays on
// them, and each section the code plays ("Show", "Hide", and the sections of its parts) ends at a
// stop marker of its own, so that the screen sees its animation finished. The in-game screen's
// display and the named scenes of the in-game dialogs are in the demo data's table
// (DemoDataTests.cpp); the cut scenes' slides in ComixScreenTests.cpp.

#include "Support/ShellRun.h"

#include "src/Common/GameVariables.h"
#include "src/Game/Achievements.h"
#include "src/Game/HelperState.h"
#include "src/Game/LevelList.h"
#include "src/Game/LevelProgress.h"
#include "src/Game/ScreenFactory.h"
#include "src/Game/Screens/MapScreen.h"
#include "src/Game/Screens/Window.h"

#include "QelEngine/Common/SkinnedControl.h"

#include "QelEngine/Common/Actor.h"
#include "QelEngine/Common/Scene.h"
#include "QelEngine/Common/StringUtils.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using GameTest::ShellRun;

namespace {

// A node by a path of names, each found below the one before ("Levels01>Level02>Level").
Qel::Actor* FindPath(Qel::Actor& from, const std::string& path)
{
    Qel::Actor* node = &from;
    size_t start = 0;
    while (node && start <= path.size()) {
        const size_t end = std::min(path.find('>', start), path.size());
        node = node->FindChild(path.substr(start, end - start), true);
        start = end + 1;
    }
    return node;
}

// What is wrong with the section of that marker: it is missing, or the timeline does not stop
// before the next section starts ("" when it is sound).
std::string SectionFault(const Qel::Actor& actor, const std::string& section)
{
    const Qel::MarkerCollection& markers = actor.GetMarkers();
    uint32_t index = 0;
    while (index < markers.GetCount() && markers.Get(index)->name != section)
        ++index;
    if (index == markers.GetCount())
        return "no marker \"" + section + "\"";
    for (uint32_t i = index; i < markers.GetCount(); ++i) {
        const Qel::Marker& marker = *markers.Get(i);
        if (i > index && (marker.name == "Show" || marker.name == "Hide"))
            return "\"" + section + "\" runs into \"" + marker.name + "\" without a stop";
        if (marker.command == Qel::MarkerCommand::Stop || marker.command == Qel::MarkerCommand::StopAndDelete)
            return {};
    }
    return "\"" + section + "\" runs to the end of the timeline without a stop";
}

struct Node {
    std::string path;
    std::vector<std::string> markers;
    // The sections of the node's own timeline the code plays.
    std::vector<std::string> sections;
};

struct Case {
    const char* what;
    std::function<Qel::Actor*()> open;
    std::vector<Node> nodes;
    // Checks of what the screen makes of its nodes, when there is more.
    std::function<void(Qel::Actor&)> more = nullptr;
    // The sections of its own timeline that the screen plays.
    std::vector<std::string> sections = {"Show", "Hide"};
};

// The stage and level buttons take their looks from the skin; each look's state picture has the
// states the map plays on it.
void CheckStageButtonLooks(Qel::Actor& screen)
{
    auto* map = dynamic_cast<MapScreen*>(&screen);
    ASSERT_NE(map, nullptr);
    const auto check = [](Qel::SkinnedControl* button, const char* picture, const std::string& which) {
        ASSERT_NE(button, nullptr) << which;
        Qel::Actor* state = MapScreen::GetLook(*button).FindChild(picture, true);
        ASSERT_NE(state, nullptr) << which << " has no \"" << picture << "\" in its look";
        for (const char* marker : {"Locked", "Perfect", "Complete", "Unlocked"})
            EXPECT_NE(state->GetMarkers().Find(marker), nullptr) << which << " has no state " << marker;
    };
    for (int stage = 0; stage < MapScreen::kStages; ++stage) {
        check(map->GetStageButton(stage), "Stage", Qel::Sprintf("stage %d", stage + 1));
        for (int level = 0; level < MapScreen::kLevelsPerStage; ++level)
            check(map->GetLevelButton(stage, level), "Level", Qel::Sprintf("level %d of stage %d", level + 1, stage + 1));
    }
}

std::vector<std::string> Numbered(const char* format, int from, int to)
{
    std::vector<std::string> names;
    for (int i = from; i <= to; ++i)
        names.push_back(Qel::Sprintf(format, i));
    return names;
}

std::vector<Node> StageSelectNodes()
{
    std::vector<Node> nodes{{"Stars", Numbered("Star%d", 0, 4), {}},
                            {"StageNumber", {}, {}},
                            {"NumbersScore", {}, {}},
                            {"StageName", Numbered("Stage%d", 1, 5), {}},
                            {"BtnPlay", {}, {}},
                            {"BtnBack", {}, {}}};
    for (int stage = 1; stage <= 5; ++stage) {
        const std::string panel = Qel::Sprintf("Levels%02d", stage);
        nodes.push_back({Qel::Sprintf("Stage%02d", stage), {}, {}});
        nodes.push_back({panel, {}, {"Show"}});
        for (int level = 1; level <= 10; ++level)
            nodes.push_back({panel + Qel::Sprintf(">Level%02d", level), {}, {}});
    }
    return nodes;
}

std::vector<Node> AchievementsNodes()
{
    std::vector<std::string> names;
    for (int id = 0; id < AchievementCount; ++id)
        names.push_back(GetAchievementName(id));
    std::vector<Node> nodes{{"Description", {}, {"Show", "Hide"}},
                            {"Description>Win", names, {}},
                            {"AchievementsScreen", {"Left", "Right"}, {}},
                            {"btnClose", {}, {}}};
    for (const std::string& name : names)
        nodes.push_back({"Trophies>" + name, {"On"}, {}});
    return nodes;
}

} // namespace

TEST(ScreenScenesGlTest, EveryScreenHoldsItsNodesMarkersAndStoppingSections)
{
    ShellRun run(ShellRun::WithDevice);
    ScreenFactory::InstallStandIn(nullptr);
    std::vector<std::string> levels;
    for (int i = 1; i <= kStoryLevelCount; ++i)
        levels.push_back(run.data.Path(Qel::Sprintf("Data/Levels/Level%02d.vql", i)));
    const std::string firstLevel = g_vars.FirstStoryLevel;
    g_vars.FirstStoryLevel = levels.front();
    BuildLevelList(levels);
    GetGameData().AddProfile("Ada", true);

    const Case cases[] = {
        {"the splash", [] { return ScreenFactory::CreateSplashScreen(); }, {}},
        {"the menu", [] { return ScreenFactory::CreateMenuScreen(); }, {}},
        {"the profile list", [] { return ScreenFactory::CreateChoosePlayerDialog(); }, {}},
        {"the new player", [] { return ScreenFactory::CreateNewPlayerDialog(); }, {}},
        {"the confirmation", [] { return ScreenFactory::CreateConfirmDialog(); }, {}},
        {"the options",
         []() -> Qel::Actor* { return ScreenFactory::CreateOptionsDialog(); },
         {{"SliderMusic", {}, {}},
          {"SliderSounds", {}, {}},
          {"FullScreenOn", {}, {}},
          {"FullScreenOff", {}, {}},
          {"BtnOk", {}, {}},
          {"BtnCredits", {}, {}}}},
        {"the help",
         []() -> Qel::Actor* { return ScreenFactory::CreateHelpDialog(); },
         {{"Page01", {}, {"Show", "Hide"}},
          {"Page02", {}, {"Show", "Hide"}},
          {"btnNext", {}, {}},
          {"btnPrev", {}, {}},
          {"btnClose", {}, {}}}},
        {"the trophies", [] { return ScreenFactory::CreateAchievementsScreen(); }, AchievementsNodes()},
        {"the credits",
         [] { return ScreenFactory::CreateCreditsScreen(); },
         {{"CreditsScreen", {"Left", "Right"}, {}}, {"btnClose", {}, {}}}},
        {"the final credits", [] { return ScreenFactory::CreateFinalCreditsScreen(); }, {}},
        {"the stage map", [] { return ScreenFactory::CreateMapScreen(true); }, StageSelectNodes(),
         &CheckStageButtonLooks},
        {"the opening cut scene",
         [] { return ScreenFactory::CreateComixScreen("OpeningCutScene.scene", 6, 1); }, {}},
        {"the end of stage 1", [] { return ScreenFactory::CreateComixScreen("EndOfStage1CutScene.scene", 3, 0); }, {}},
        {"the end of stage 2", [] { return ScreenFactory::CreateComixScreen("EndOfStage2CutScene.scene", 3, 0); }, {}},
        {"the end of stage 3", [] { return ScreenFactory::CreateComixScreen("EndOfStage3CutScene.scene", 2, 0); }, {}},
        {"the end of stage 4", [] { return ScreenFactory::CreateComixScreen("EndOfStage4CutScene.scene", 2, 0); }, {}},
        {"the final cut scene", [] { return ScreenFactory::CreateComixScreen("FinalCutScene.scene", 4, 2); }, {}},
        {"the helper dialog",
         [] { return ScreenFactory::CreateChooseHelperDialog(HelperState()); },
         {{"Description", {}, {"Show", "Hide"}}}},
        {"the in-game menu", [] { return ScreenFactory::CreateInGameMenuDialog(2, 3, false); }, {}},
        {"the escaped swimmer", [] { return ScreenFactory::CreateInGameMenuDialog(0, 0, true); }, {}},
        {"the results",
         [] { return ScreenFactory::CreateLevelCompleteDialog(LevelResults{3, 1200, 2, 1500, 3, 40}); }, {}},
        {"an achievement", [] { return ScreenFactory::CreateGetAchievementDialog(AchievementStar, true); }, {}},
        // The in-game map needs a running level to open; its scene is read as the screen reads it.
        {"the in-game map",
         [] { return Qel::LoadActor("Shell", "MapScreen.scene"); },
         {{"Avatar", {}, {}},
          {"Goal", {"None", "UnlockedHouse", "LockedHouse", "Exit"}, {}},
          {"BtnExit", {}, {}},
          {"BtnMenu", {}, {}}},
         nullptr,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::unique_ptr<Qel::Actor> screen(c.open());
        ASSERT_NE(screen, nullptr);
        for (const std::string& section : c.sections) {
            const std::string fault = SectionFault(*screen, section);
            EXPECT_TRUE(fault.empty()) << fault;
        }
        for (const Node& node : c.nodes) {
            Qel::Actor* found = FindPath(*screen, node.path);
            if (!found) {
                ADD_FAILURE() << "no node " << node.path;
                continue;
            }
            for (const std::string& marker : node.markers)
                EXPECT_NE(found->GetMarkers().Find(marker), nullptr) << node.path << " has no marker " << marker;
            for (const std::string& section : node.sections) {
                const std::string fault = SectionFault(*found, section);
                EXPECT_TRUE(fault.empty()) << node.path << ": " << fault;
            }
        }
        if (c.more)
            c.more(*screen);
        // Shown, the screen's own timeline comes to its stop.
        if (c.sections.empty())
            continue;
        screen->PlayMarker("Show");
        for (int i = 0; i < 250 && screen->IsPlaying(); ++i)
            screen->Qel::Actor::Update(40);
        EXPECT_FALSE(screen->IsPlaying()) << "\"Show\" still plays after ten seconds";
    }
    ClearLevelList();
    g_vars.FirstStoryLevel = firstLevel;
}
