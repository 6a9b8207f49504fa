#pragma once
// What the level asks of the elements of its progress chain (the friends' houses and exits the
// player reaches one after another), beyond their being game objects. The chain's classes
// implement it.

class ProgressChainHooks {
public:
    virtual ~ProgressChainHooks() = default;

    // The element's place in the chain, 1 for the first.
    virtual int GetOrder() const = 0;
    // The player is done with it; the level then moves on to the next Order.
    virtual bool IsCompleted() const = 0;
    // Shows the element's HUD icon at a point of the logical screen with that alpha.
    virtual void ShowHudIcon(float screenX, float screenY, float alpha) = 0;
};
