#pragma once
// Stands in for `FriendsHouse` until that class is part of the game: what the collision toolkit
// and the level's HUD markers read of a friends' house beyond its being a game object. Once
// `FriendsHouse` is here, the house list holds it and the level and the toolkit call it
// directly, and this file goes; `FriendsHouse` does not derive from it.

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
