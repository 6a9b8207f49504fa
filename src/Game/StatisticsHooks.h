#pragma once
// Stand in for the coin and for the creature's conversion rules until those classes are part of
// the game: what the coin-statistics report asks of the objects of a level. Coin and Creature
// implement these then, and the report keeps calling them through here.

class CoinHooks {
public:
    virtual ~CoinHooks() = default;

    // The coin's size, an index into CoinCost.
    virtual int GetCoinSize() const = 0;
    // Whether the coin lies inside a secret area.
    virtual bool IsInSecretArea() const = 0;
};

class ConvertibleHooks {
public:
    virtual ~ConvertibleHooks() = default;

    virtual bool IsFriend() const = 0;
    // Whether the creature can be converted into a friend at all.
    virtual bool CanBecomeFriend() const = 0;
    // 0, 1 or 2: small, medium, large.
    virtual int GetSizeClass() const = 0;
};
