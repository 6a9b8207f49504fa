#pragma once
// The seconds a beaten boss waits before it completes the level, kept in the boss's own timer.

#include "src/Game/Level.h"

class LevelEndCountdown {
public:
    // Counts the timer down while it is above 0; once it has reached 0 or less the level is
    // completed (which does nothing more to a level already finished).
    static void Update(Level& level, float& timer, float dt)
    {
        if (timer > 0.0f)
            timer -= dt;
        if (timer <= 0.0f)
            level.Complete();
    }
};
