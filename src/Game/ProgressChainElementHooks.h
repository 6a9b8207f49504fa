#pragma once
// Stands in for `ProgressChainElement` (the base of the friends' houses and exits the player
// reaches one after another) until that class is part of the game: what the level asks of an
// element of the chain beyond its being a game object. Once `ProgressChainElement` is here, the
// level tests for that class and calls it directly, and this file goes; the element classes do
// not derive from it.

class ProgressChainElementHooks {
public:
    virtual ~ProgressChainElementHooks() = default;

    // The element's place in the chain, 1 for the first.
    virtual int GetOrder() const = 0;
    // The player is done with it; the level then moves on to the next Order.
    virtual bool IsCompleted() const = 0;
    // Shows the element's HUD icon at a point of the logical screen with that alpha.
    virtual void ShowHudIcon(float screenX, float screenY, float alpha) = 0;
};
