#pragma once
// Where a level's ambushers wait: along the stretch of the main way over which the avatar leads
// its chain of friends from the stems to their house. Chompers roam on the way itself, puffers
// hang beside it, near enough to puff up as the avatar passes but out of its straight line, and a
// chaser keeps its post in open water beside a stem, which it scatters when the avatar comes, out
// of the avatar's reach of the stem, where the friend found saves a checkpoint (SavingPlaces.h).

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
    // Corners 2 or 3 corners off the way, spread over the stretch, in open water, clear of the
    // points the avatar swims up to (stems, house).
    std::vector<Point> BesideTheWay(int count, const std::vector<Point>& clear) const;
    // For a stem 3 corners off the main way or more: a corner of water just out of the avatar's
    // reach of it, 4 to 5.1 units off, else 3 to 3.6 units off, farther off the way and farther
    // from the other stems, as far off the way as there is; none when the stem has no such water.
    std::optional<Point> Beside(const Point& stem, const std::vector<Point>& others) const;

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
