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
struct LevelResults;

namespace ScreenFactory {

Qel::Scene* CreateGameScreen();
Qel::Scene* CreateMenuScreen();
Qel::Scene* CreateSplashScreen();
Qel::Graphic* CreateDebugWindow();
// Passes log text to a window made by CreateDebugWindow.
void AddDebugText(Qel::Graphic* debugWindow, const char* text);

// The overlays of the in-game screen.
// The dialog works on its own copy of the record; the in-game screen copies the result back.
Qel::Scene* CreateChooseHelperDialog(const HelperState& helperState);
Qel::Scene* CreateInGameMenuDialog(int32_t stage, int32_t level, bool swimmerEscaped);
Qel::Scene* CreateIngameMapScreen(Level& level);
Qel::Scene* CreateGetAchievementDialog(int32_t id, bool withOkButton);
Window* CreateOptionsDialog();
Window* CreateHelpDialog();

// The results of a won level, and what may follow them: a cut scene (the slides of a scene file,
// then the final credits when asked) and the stage select, which the in-game screen polls when it
// is not standalone.
Qel::Scene* CreateLevelCompleteDialog(const LevelResults& results);
Qel::Scene* CreateComixScreen(const std::string& sceneFile, int32_t slides, bool toFinalCredits);
Qel::Scene* CreateMapScreen(bool standalone);

} // namespace ScreenFactory

// What the in-game screen asks of a cut scene or a stage select it opened and polls (their classes
// implement it): 0 while it runs; a cut scene gives 1 once its slides are over; the stage select
// 1 when a level was chosen and any other value when the player went back.
class PolledOverlay {
public:
    virtual ~PolledOverlay() = default;
    virtual int32_t GetOverlayResult() const = 0;
};
