#pragma once
// Keeps the bodies of a level's creatures apart at its start: no two creatures, nor a creature and
// a friends' house, start within a body's width of each other (the gap between their bodies at
// least the smaller body's width). The placers put creatures on the main way and beside it, often
// on the same few corners; this moves the later of two to the nearest open water where it is
// clear of every body before it and of the props. The enemies keep out of the water round the
// places that save a checkpoint too (a stem, the house), as far as a checkpoint is taken from an
// enemy: one that starts there moves out like one too close to another body.

#include "Cave.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

namespace LevelMaker {

struct Body {
    // World units: corner (j, i) of the cave stands at (j + 1, i + 1).
    float x = 0.0f;
    float y = 0.0f;
    float radius = 0.0f;
    // Stays where it was placed (houses, bosses, creatures on walls or paths, named ones).
    bool fixed = false;
    // How far an enemy of the avatar keeps from the places that save; 0 for anything else.
    float keepOut = 0.0f;
};

// Whether the two bodies start within a body's width of each other.
bool TooClose(const Body& a, const Body& b);

class BodySpacer {
public:
    explicit BodySpacer(const Cave& cave) : m_cave(cave) {}

    // Props the moved bodies keep clear of too (a body's width from a prop's point).
    void AddObstacle(float x, float y) { m_obstacles.push_back({x, y, kObstacleRadius, true}); }
    // A place that saves a checkpoint: no enemy starts nearer to it than the enemy keeps out.
    void AddKeepOut(float x, float y) { m_keepOuts.push_back({x, y, 0.0f, true}); }
    // Whether the body is an enemy that starts nearer to a place that saves than it keeps out.
    bool InKeepOut(const Body& body) const;

    // Moves every body that is not fixed and starts too close to a fixed body or to one before it
    // in the list, or an enemy in a keep-out (after all the others), to the nearest open corner
    // (by swimming, within reach) where it is clear of them, of the obstacles and of the
    // keep-outs, where it would rather go first. Returns, for each
    // body, whether it keeps a place: false for one with no such corner within reach, which the
    // level goes without.
    // Where an enemy leaving a keep-out would rather go, when it has the choice: the index of the
    // body and the body moved there.
    using Prefer = std::function<bool(size_t index, const Body& moved)>;
    std::vector<bool> Space(std::vector<Body>& bodies, const Prefer& prefer = {}) const;

    // How far a body may be moved, in corner steps; an enemy out of a keep-out farther, as the
    // places that save may stand in a row along the way.
    static constexpr int kReach = 10;
    static constexpr int kKeepOutReach = 30;
    static constexpr float kObstacleRadius = 0.4f;

private:
    bool Clear(const Body& body, const std::vector<const Body*>& kept) const;
    // The body at the nearest corner (by swimming, within reach) that is open round, clear and
    // accepted; none without one. crowdedOut tells of a corner that a keep-out alone took.
    std::optional<Body> Nearest(const Body& body, const std::vector<const Body*>& kept, int reach, bool& crowdedOut,
                                const std::function<bool(const Body&)>& accept) const;
    bool OpenRound(int x, int y) const;

    const Cave& m_cave;
    std::vector<Body> m_obstacles;
    std::vector<Body> m_keepOuts;
};

} // namespace LevelMaker
