#pragma once
// Stands in for `GameScreen`, the in-game screen, until that class is part of the game: the few
// calls the level (and its input and avatar) make on the running in-game screen's HUD. Once
// `GameScreen` is here, the level calls it directly (its running instance) and this file goes;
// `GameScreen` does not derive from it. Outside the in-game screen there is no running one, and
// callers skip what they would have shown.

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
    // The progress icons: hidden, or the house icon's signal.
    virtual void HideTargetIcons() = 0;
    virtual void SignalHouseIcon() = 0;
    // Adds points to the score on the HUD.
    virtual void AddScore(int points) = 0;
    // The next update of the screen saves a checkpoint of the level.
    virtual void RequestCheckpoint() = 0;
    // The level's input opens the choose-helper dialog; false, doing nothing, while another
    // dialog is open.
    virtual bool ShowChooseHelperDialog() = 0;
    // The HUD node "OrbitMode", which the avatar plays its orbit state on.
    virtual Qel::Actor* GetOrbitModeIndicator() = 0;
};
