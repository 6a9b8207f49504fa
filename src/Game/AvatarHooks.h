#pragma once
// Stands in for `Avatar` until that class is part of the game: what the level and the collision
// toolkit call on the level's avatar beyond its being a game object. Once `Avatar` is here, the
// level keeps an `Avatar*`, the toolkit tests the mover's class for `Avatar`, and this file goes;
// `Avatar` does not derive from it. Until then tests let a small object of their own play the
// avatar through it.

#include "QelEngine/Common/Vector2.h"

class AvatarHooks {
public:
    virtual ~AvatarHooks() = default;

    // Hits do no harm for that many seconds; the level grants it after restoring a checkpoint.
    virtual void SetTemporaryInvincibility(float seconds) = 0;
    // Adds an acceleration for the coming frame (a closed friends' house shoves the avatar off).
    virtual void AddExternalPush(const Qel::Vector2& push) = 0;
};
