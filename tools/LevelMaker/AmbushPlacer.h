#pragma once
// Where a level's ambushers wait: along the stretch of the main way over which the avatar leads
// its chain of friends from the stems to their house. Chompers roam on the way itself, puffers
// hang beside it, near enough to puff up as the avatar passes but out of its straight line, and a
// chaser keeps its post in open water beside a stem, which it scatters when the avatar comes.

#include "Cave.h"
#include "ChainPlacer.h"

#include <optional>
#include <vector>

namespace LevelMaker {

class AmbushPlacer {
public:
    AmbushPlacer(const Plan& plan, const ChainPlacer& chain);

    // Corners of the way, spread over the stretch, in open water where the way has some.
    std::vector<Point> OnTheWay(int count) const;
    // Corners 2 or 3 corners off the way, spread over the stretch, in open water.
    std::vector<Point> BesideTheWay(int count) const;
    // An open corner 2 or 3 corners from the stem, off the way.
    std::optional<Point> Beside(const Point& stem) const;

private:
    // The corner and its eight neighbours are water.
    bool OpenAround(const Point& p) const;
    // The stretch of path indices the chain is led along.
    int StretchBegin() const;
    int StretchEnd() const;

    const Plan& m_plan;
    const ChainPlacer& m_chain;
};

} // namespace LevelMaker
