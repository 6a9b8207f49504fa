#pragma once
// What the collision toolkit and the level's HUD markers read of a friends' house, beyond its
// being a game object. The house class implements it.

class FriendsHouseHooks {
public:
    virtual ~FriendsHouseHooks() = default;

    // Every friend it waits for is home; a filled house no longer collides.
    virtual bool IsFilled() const = 0;
    // Nothing passes its circle.
    virtual bool IsSolid() const = 0;
    virtual bool IsDoorClosed() const = 0;
    // Something touched the house: its door stays shut for that many seconds.
    virtual void SetClosedTimer(float seconds) = 0;
};
