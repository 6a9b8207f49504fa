#pragma once
// Stands in for `Creature` until that class is part of the game: what the level sets on the
// creatures of its enemy and friend lists beyond their being game objects. Once `Creature` is
// here, those lists hold `Creature` and the level calls it directly, and this file goes;
// `Creature` does not derive from it.

class CreatureHooks {
public:
    virtual ~CreatureHooks() = default;

    // Whether the straight line from the creature to the avatar is free of walls; the level
    // refreshes it for one enemy and one friend a frame.
    virtual void SetSummonable(bool summonable) = 0;
    // Friends flash their HUD marker; enemies ignore it.
    virtual void FlashFriend() = 0;
};
