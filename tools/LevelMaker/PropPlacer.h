#pragma once
// Where a level's props go once its chain is placed: the doorway of the bubble wall that closes the
// way on past the friends' house until the house is full, a secret pocket off the main way, and
// the spots of the power-ups.

#include "Cave.h"
#include "ChainPlacer.h"

#include <optional>
#include <vector>

namespace LevelMaker {

// A point of the level in corner units, halves allowed: the world point is (x + 1, y + 1).
struct Spot {
    float x, y;
};

// Builds a reef of rock across the main way past the house, from rock to rock, with a doorway of
// side corners in its middle that a square bubble wall of that side closes: with it shut, the
// exit is cut off from the start, the stems and the house, and with it open every water stays
// within reach and the exit the water farthest from the start. Where no stretch allows one (more
// than one way leads to the exit), a ring of rock round the exit with the doorway where the main
// way crosses it. The doorway's centre; none, the cave untouched, where neither keeps the level.
std::optional<Spot> CarveDoorway(Plan& plan, const ChainPlacer& chain, const Point& house,
                                 const std::vector<Point>& stems, int side);

class PropPlacer {
public:
    // The chain's house and stems must stay within reach of the start.
    PropPlacer(const Plan& plan, const ChainPlacer& chain, const Point& house, const std::vector<Point>& stems);

    // The open corner farthest off the main way, in open water and away from the chain and from
    // the points given; none without side water deep enough.
    std::optional<Point> Pocket(const std::vector<Point>& away) const;
    // An open corner on the rock's top near the main way at the fraction of its length, where a
    // plant grows; the way itself there when no rock is near.
    Point Ledge(float fraction) const;

private:
    const Plan& m_plan;
    const ChainPlacer& m_chain;
    Point m_house;
    std::vector<Point> m_stems;
};

} // namespace LevelMaker
