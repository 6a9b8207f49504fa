#pragma once
// Where screens are made: the start-up makes the first one, and screens make each other (the
// in-game screen opens dialogs, the map and the menu, which in turn start the in-game screen), so
// each includes only this and no screen's own header. The screens define these beside themselves
// (src/Game/Screens/ScreenFactory.cpp). A stand-in may answer null, and the caller goes on
// without the screen.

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

// The results of a won level, shown by the in-game screen.
Qel::Scene* CreateLevelCompleteDialog(const LevelResults& results);
// The menus and the profile dialogs.
Qel::Scene* CreateChoosePlayerDialog();
Qel::Scene* CreateNewPlayerDialog();
Qel::Scene* CreateConfirmDialog();
// The screens that come between levels: the stage map (standalone: it posts its successor itself;
// otherwise the in-game screen polls it and acts), a cut scene of that many slides with its "next"
// code (0: its creator polls it; 1: the stage map follows; 2: the final credits follow), the
// trophies and the final credits.
Qel::Scene* CreateMapScreen(bool standalone);
constexpr int32_t kCutScenePolled = 0;
constexpr int32_t kCutSceneThenStageMap = 1;
constexpr int32_t kCutSceneThenFinalCredits = 2;
Qel::Scene* CreateComixScreen(const std::string& sceneFile, int32_t slides, int32_t next);
Qel::Scene* CreateAchievementsScreen();
Qel::Scene* CreateFinalCreditsScreen();
// The credits the options open above themselves, which close back to them.
Qel::Scene* CreateCreditsScreen();

// Tells the player what went wrong where no level's goal panel can: a notice over the screens in
// front, or, while one is open, a line of its own in that one. The text is a dictionary key, the
// detail (a file's name, say) follows it.
void PostNotice(const std::string& text, const std::string& detail = std::string());
constexpr const char* kNoticeNotSaved = "$NOTICE_NOT_SAVED";
constexpr const char* kNoticeProfileDamaged = "$HUD_PROFILE_DAMAGED";
constexpr const char* kNoticeProfileStays = "$NOTICE_PROFILE_STAYS";
constexpr const char* kNoticeProfileUnwritable = "$NOTICE_PROFILE_UNWRITABLE";
constexpr const char* kNoticeLevelMissing = "$NOTICE_LEVEL_MISSING";
// Saves the game data; when the storage fails (which the game data logs), the player is told that
// the progress was not saved and where it should have gone. Whether it saved.
bool SaveGameDataOrTell();

// Makes the five screens above in place of the game while installed: tests see what the menus
// ask for and give back scenes of their own (or null).
class StandIn {
public:
    virtual ~StandIn() = default;
    virtual Qel::Scene* CreateMapScreen(bool standalone) = 0;
    virtual Qel::Scene* CreateComixScreen(const std::string& sceneFile, int32_t slides, int32_t next) = 0;
    virtual Qel::Scene* CreateAchievementsScreen() = 0;
    virtual Qel::Scene* CreateFinalCreditsScreen() = 0;
    virtual Qel::Scene* CreateCreditsScreen() { return nullptr; }
};
// Null puts the game's own back. The caller keeps ownership.
void InstallStandIn(StandIn* standIn);
StandIn* GetStandIn();

} // namespace ScreenFactory

// What the in-game screen asks of a cut scene or a stage select it opened and polls (their classes
// implement it): 0 while it runs; a cut scene gives 1 once its slides are over; the stage select
// 1 when a level was chosen and any other value when the player went back.
class PolledOverlay {
public:
    virtual ~PolledOverlay() = default;
    virtual int32_t GetOverlayResult() const = 0;
};
