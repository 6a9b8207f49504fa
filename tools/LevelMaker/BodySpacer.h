#pragma once
// Keeps the bodies of a level's creatures apart at its start: no two creatures, nor a creature and
// a friends' house, start within a body's width of each other (the gap between their bodies at
// least the smaller body's width). The placers put creatures on the main way and beside it, often
// on the same few corners; this moves the later of two to the nearest open water where it is
// clear of every body before it and of the props.

#include "Cave.h"

#include <vector>

namespace LevelMaker {

struct Body {
    // World units: corner (j, i) of the cave stands at (j + 1, i + 1).
    float x = 0.0f;
    float y = 0.0f;
    float radius = 0.0f;
    // Stays where it was placed (houses, bosses, creatures on walls or paths, named ones).
    bool fixed = false;
};

// Whether the two bodies start within a body's width of each other.
bool TooClose(const Body& a, const Body& b);

class BodySpacer {
public:
    explicit BodySpacer(const Cave& cave) : m_cave(cave) {}

    // Props the moved bodies keep clear of too (a body's width from a prop's point).
    void AddObstacle(float x, float y) { m_obstacles.push_back({x, y, kObstacleRadius, true}); }

    // Moves every body that is not fixed and starts too close to a fixed body or to one before it
    // in the list to the nearest open corner (by swimming, within reach) where it is clear of them
    // and of the obstacles. Returns, for each body, whether it keeps a place: false for one with
    // no such corner within reach, which the level goes without.
    std::vector<bool> Space(std::vector<Body>& bodies) const;

    // How far a body may be moved, in corner steps.
    static constexpr int kReach = 10;
    static constexpr float kObstacleRadius = 0.4f;

private:
    bool Clear(const Body& body, const std::vector<const Body*>& kept) const;
    bool OpenRound(int x, int y) const;

    const Cave& m_cave;
    std::vector<Body> m_obstacles;
};

} // namespace LevelMaker
