#pragma once
// What the level and its objects call on the in-game screen: its HUD (goal message and arrow,
// target icons, score and coins, announcements), its dialogs and the player's achievements. The
// in-game screen implements it and is the running one while it exists; outside the in-game
// screen there is none, and callers skip what they would have shown.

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

    // A non-empty text shows the goal panel (a leading "[type]" picks its sign); the empty text
    // hides it.
    virtual void ShowGoalMessage(const std::string& text, bool instant) = 0;
    // The goal arrow at a point of the logical screen, turned to the angle in degrees.
    virtual void ShowArrow(const Qel::Vector2& screenPosition, float angle, float alpha) = 0;
    virtual void HideArrow() = 0;
    // The progress icons: the next friends' house with the friends it still needs, or the exit.
    virtual void ShowHouseIcon(float screenX, float screenY, float alpha, bool doorOpen, int count) = 0;
    virtual void ShowExitIcon(float screenX, float screenY, float alpha) = 0;
    virtual void HideTargetIcons() = 0;
    virtual void SignalHouseIcon() = 0;
    virtual void AddScore(int points) = 0;
    virtual void AddCoins(int amount, bool refreshHud) = 0;
    virtual void SpawnCoinFlyEffect(float x, float y, float scale) = 0;
    virtual void ShowSecretAreaFound(int score) = 0;
    // Whether the achievement (0..24) was newly unlocked.
    virtual bool UnlockAchievement(int index) = 0;
    virtual void CheckAllHelpersAchievement() = 0;
    // False, doing nothing, while another dialog is open.
    virtual bool ShowChooseHelperDialog() = 0;
    virtual void ShowInGameMenu(bool escapedSwimmer) = 0;
    // The HUD node "OrbitMode".
    virtual Qel::Actor* GetOrbitModeIndicator() = 0;
    // The next update of the screen saves a checkpoint of the level.
    virtual void RequestCheckpoint() = 0;
};
