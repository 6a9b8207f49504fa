#pragma once
// The calls the game makes on the running in-game screen: its heads-up display, its checkpoints,
// its overlays and the achievements it announces. The level, its input, the avatar and every
// object reach the screen only through these hooks; the in-game screen answers them while it runs
// (GameScreen::RunningHooks), and the test harness records them in its place. Outside the in-game
// screen there is no running one, and callers skip what they would have shown.

#include "src/Game/Achievements.h"
#include "src/Game/HudBanner.h"

#include "QelEngine/Common/Vector2.h"

#include <string>

namespace Qel {
class Actor;
}

class GameScreenHooks {
public:
    virtual ~GameScreenHooks() = default;

    // The in-game screen that runs, or null.
    static GameScreenHooks* GetRunning();
    // The screen installs itself when it starts and removes itself (null) when it goes.
    static void SetRunning(GameScreenHooks* screen);
    // On the running screen, which announces a new one; without one it is only recorded in the
    // current profile. Whether it was newly unlocked.
    static bool UnlockAchievementAnywhere(Achievement id);

    // A non-empty text shows the goal panel (a leading "[type]" picks its sign); the empty text
    // hides it.
    virtual void ShowGoalMessage(const std::string& text, bool instant) = 0;
    // The goal arrow at a point of the logical screen, turned to the angle in degrees.
    virtual void ShowArrow(const Qel::Vector2& screenPosition, float angle, float alpha) = 0;
    virtual void HideArrow() = 0;
    // The progress icons at a point of the logical screen: a friends' house's, open or closed,
    // with the number of friends it still needs on a badge (none below 1), or the exit's.
    virtual void ShowHouseIcon(const Qel::Vector2& screenPosition, float alpha, bool open, int friendsToOpen) = 0;
    virtual void ShowExitIcon(const Qel::Vector2& screenPosition, float alpha) = 0;
    // The progress icons hidden, or the house icon's signal.
    virtual void HideTargetIcons() = 0;
    virtual void SignalHouseIcon() = 0;
    // Adds points to the score on the HUD.
    virtual void AddScore(int points) = 0;
    // Adds coins to the player's and the collected ones; the counter shows them at once when
    // refreshed, else when a coin flight arrives.
    virtual void AddCoins(int amount, bool refresh) = 0;
    // A coin that flies from a point of the world to the HUD's coin counter, scaled.
    virtual void SpawnCoinFlyEffect(const Qel::Vector2& worldPosition, float scale) = 0;
    // A secret area found: its bonus shown and scored (none for 0 points), and counted.
    virtual void ShowSecretAreaFound(int points) = 0;
    // Plays the banner's marker on its HUD node.
    virtual void PlayBanner(HudBanner banner) = 0;
    // Whether it was newly unlocked; a new one waits for its pop-up.
    virtual bool UnlockAchievement(Achievement id) = 0;
    // Unlocks the achievement for all helpers once every helper kind is unlocked.
    virtual void CheckAllHelpersAchievement() = 0;
    // The next update of the screen saves a checkpoint of the level.
    virtual void RequestCheckpoint() = 0;
    // The in-game menu over the paused level; in its escaped-swimmer form after a lost race.
    virtual void ShowInGameMenu(bool swimmerEscaped) = 0;
    // The level's input opens the choose-helper dialog; false, doing nothing, while another
    // dialog is open.
    virtual bool ShowChooseHelperDialog() = 0;
    // The HUD node "OrbitMode", which the avatar plays its orbit state on.
    virtual Qel::Actor* GetOrbitModeIndicator() = 0;
};
