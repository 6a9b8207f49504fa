#pragma once
// What the coin-statistics report and the end-of-level rating ask of the objects of a level: the
// coin, the creature's conversion rules (Creature implements them), the area trigger and the
// swimmer race. The classes not in the game yet implement theirs when they come, and the report
// and the rating keep calling them through here.

class CoinHooks {
public:
    virtual ~CoinHooks() = default;

    // The coin's size, an index into CoinCost.
    virtual int GetCoinSize() const = 0;
    // Whether the coin lies inside a secret area.
    virtual bool IsInSecretArea() const = 0;
    // Whether the avatar has taken it.
    virtual bool IsTaken() const = 0;
};

class ConvertibleHooks {
public:
    virtual ~ConvertibleHooks() = default;

    virtual bool IsFriend() const = 0;
    // Whether the creature can be converted into a friend at all.
    virtual bool CanBecomeFriend() const = 0;
    // 0, 1 or 2: small, medium, large.
    virtual int GetSizeClass() const = 0;
    // Riding in the avatar's train; attached to the avatar.
    virtual bool IsInTrain() const = 0;
    virtual bool IsAttached() const = 0;
};

class AreaTriggerHooks {
public:
    virtual ~AreaTriggerHooks() = default;

    // A secret area not found yet (a trigger removes itself when the avatar enters it).
    virtual bool IsEnabled() const = 0;
};

class SwimmerRaceHooks {
public:
    virtual ~SwimmerRaceHooks() = default;

    // 0 to 4; 0 while the race is not finished.
    virtual int GetRating() const = 0;
};
