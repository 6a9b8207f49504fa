#pragma once
// Where screens are made: the start-up makes the first one, and screens make each other (the
// in-game screen opens dialogs, the map and the menu, which in turn start the in-game screen), so
// each includes only this and no screen's own header. The screens define these beside themselves
// (src/Game/Screens/ScreenFactory.cpp). A screen whose class the game does not have yet is null
// here, and the caller goes on without it.

#include <cstdint>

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

} // namespace ScreenFactory
