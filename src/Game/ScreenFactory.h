#pragma once
// Where screens are made: the start-up makes the first one, and screens make each other (the
// in-game screen opens dialogs, the map and the menu, which in turn start the in-game screen), so
// each includes only this and no screen's own header. The screens define these beside themselves
// (src/Game/Screens/ScreenFactory.cpp). A screen whose class the game does not have yet is null
// here, and the caller goes on without it.

#include <cstdint>
#include <string>

namespace Qel {
class Graphic;
class Scene;
} // namespace Qel

class HelperState;
class Level;
class Window;

namespace ScreenFactory {

Qel::Scene* CreateGameScreen();
Qel::Scene* CreateMenuScreen();
Qel::Scene* CreateSplashScreen();
Qel::Graphic* CreateDebugWindow();
// Passes log text to a window made by CreateDebugWindow.
void AddDebugText(Qel::Graphic* debugWindow, const char* text);

// The overlays of the in-game screen.
Qel::Scene* CreateChooseHelperDialog(HelperState& helperState);
Qel::Scene* CreateInGameMenuDialog(int32_t stage, int32_t level, bool swimmerEscaped);
Qel::Scene* CreateIngameMapScreen(Level& level);
Qel::Scene* CreateGetAchievementDialog(int32_t id, bool withOkButton);
Window* CreateOptionsDialog();
Window* CreateHelpDialog();

// The menus and the profile dialogs.
Qel::Scene* CreateChoosePlayerDialog();
Qel::Scene* CreateNewPlayerDialog();
Qel::Scene* CreateConfirmDialog();
// The screens the menu opens besides the in-game screen: the stage map (closing itself when the
// player leaves it), a cut scene of that many slides that goes on by its next mode, the trophies
// and the final credits.
Qel::Scene* CreateMapScreen();
Qel::Scene* CreateComixScreen(const std::string& sceneFile, int32_t slides, int32_t nextMode);
Qel::Scene* CreateAchievementsScreen();
Qel::Scene* CreateFinalCreditsScreen();

// Makes the four screens above in place of the game while installed: tests see what the menus
// ask for and give back scenes of their own (or null).
class StandIn {
public:
    virtual ~StandIn() = default;
    virtual Qel::Scene* CreateMapScreen() = 0;
    virtual Qel::Scene* CreateComixScreen(const std::string& sceneFile, int32_t slides, int32_t nextMode) = 0;
    virtual Qel::Scene* CreateAchievementsScreen() = 0;
    virtual Qel::Scene* CreateFinalCreditsScreen() = 0;
};
// Null puts the game's own back. The caller keeps ownership.
void InstallStandIn(StandIn* standIn);
StandIn* GetStandIn();

} // namespace ScreenFactory
