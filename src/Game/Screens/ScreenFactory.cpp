/*
 * Makes screens and dialogs behind plain functions, so callers need not include the concrete
 * classes. Creation normally ends in a new object returned as a raw pointer, which the factory
 * does not keep. The map, comix, achievements and two credits functions first look for an
 * installed StandIn and, if there is one, return what it creates instead.
 */
#include "src/Game/ScreenFactory.h"

#include "src/Game/Screens/AchievementsScreen.h"
#include "src/Game/Screens/ChooseHelperDialog.h"
#include "src/Game/Screens/ChoosePlayerDialog.h"
#include "src/Game/Screens/ComixScreen.h"
#include "src/Game/Screens/ConfirmDialog.h"
#include "src/Game/Screens/CreditsScreen.h"
#include "src/Game/Screens/DebugWindow.h"
#include "src/Game/Screens/FinalCreditsScreen.h"
#include "src/Game/Screens/GetAchievementDialog.h"
#include "src/Game/Screens/HelpDialog.h"
#include "src/Game/Screens/InGameMenuDialog.h"
#include "src/Game/Screens/IngameMapScreen.h"
#include "src/Game/Screens/LevelCompleteDialog.h"
#include "src/Game/Screens/MapScreen.h"
#include "src/Game/Screens/GameScreen.h"
#include "src/Game/Screens/MenuScreen.h"
#include "src/Game/Screens/NewPlayerDialog.h"
#include "src/Game/Screens/NoticeDialog.h"
#include "src/Game/Screens/OptionsDialog.h"
#include "src/Game/Screens/SplashScreen.h"
#include "src/Game/Screens/Window.h"

namespace ScreenFactory {

Qel::Scene* CreateGameScreen()
{
    return new GameScreen;
}

Qel::Scene* CreateMenuScreen()
{
    return new MenuScreen;
}

Qel::Scene* CreateSplashScreen()
{
    return new SplashScreen;
}

Qel::Graphic* CreateDebugWindow()
{
    return new DebugWindow;
}

void AddDebugText(Qel::Graphic* debugWindow, const char* text)
{
    // Text for a graphic that is not a DebugWindow is dropped silently.
    if (auto* window = Qel::DynamicCast<DebugWindow>(debugWindow))
        window->AddDebugText(text);
}

Qel::Scene* CreateChooseHelperDialog(const HelperState& helperState)
{
    return new ChooseHelperDialog(helperState);
}

Qel::Scene* CreateInGameMenuDialog(int32_t stage, int32_t level, bool swimmerEscaped)
{
    return new InGameMenuDialog(stage, level, swimmerEscaped);
}

// Unlike CreateMapScreen, this one needs a level and does not consult the StandIn.
Qel::Scene* CreateIngameMapScreen(Level& level)
{
    return new IngameMapScreen(level);
}

Qel::Scene* CreateGetAchievementDialog(int32_t id, bool withOkButton)
{
    return new GetAchievementDialog(id, withOkButton);
}

// Returned as a Window, so the caller can reach Show, Hide and SetDestroyOnClose without a cast.
Window* CreateOptionsDialog()
{
    return new OptionsDialog;
}

Window* CreateHelpDialog()
{
    return new HelpDialog;
}

Qel::Scene* CreateLevelCompleteDialog(const LevelResults& results)
{
    return new LevelCompleteDialog(results);
}

Qel::Scene* CreateChoosePlayerDialog()
{
    return new ChoosePlayerDialog;
}

Qel::Scene* CreateNewPlayerDialog()
{
    return new NewPlayerDialog;
}

Qel::Scene* CreateConfirmDialog()
{
    return new ConfirmDialog;
}

namespace {

// Returns a reference to the pointer itself, so that InstallStandIn and GetStandIn share one slot.
// It starts as null, which means the game's own screens are made.
StandIn*& InstalledStandIn()
{
    static StandIn* standIn = nullptr;
    return standIn;
}

} // namespace

// Only the pointer is stored and nothing here deletes it: the StandIn must stay alive until
// another one, or null, is installed.
void InstallStandIn(StandIn* standIn)
{
    InstalledStandIn() = standIn;
}

StandIn* GetStandIn()
{
    return InstalledStandIn();
}

Qel::Scene* CreateMapScreen(bool standalone)
{
    if (GetStandIn())
        return GetStandIn()->CreateMapScreen(standalone);
    return new MapScreen(standalone);
}

Qel::Scene* CreateComixScreen(const std::string& sceneFile, int32_t slides, int32_t next)
{
    if (GetStandIn())
        return GetStandIn()->CreateComixScreen(sceneFile, slides, next);
    return new ComixScreen(sceneFile, slides, next);
}

Qel::Scene* CreateAchievementsScreen()
{
    return GetStandIn() ? GetStandIn()->CreateAchievementsScreen() : new AchievementsScreen;
}

Qel::Scene* CreateFinalCreditsScreen()
{
    return GetStandIn() ? GetStandIn()->CreateFinalCreditsScreen() : new FinalCreditsScreen;
}

// The StandIn is looked up at each call, so installing or clearing one affects only the screens
// made afterwards.
Qel::Scene* CreateCreditsScreen()
{
    return GetStandIn() ? GetStandIn()->CreateCreditsScreen() : new CreditsScreen;
}

} // namespace ScreenFactory
