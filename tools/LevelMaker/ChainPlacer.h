#pragma once
// Where a level's progress chain goes, so that it is found by looking rather than by swimming the
// shortest way: each stem in a side chamber or dead end off the main way (as deep in it as the
// cave allows), the friends' house where several ways meet past the last stem, and the exit
// behind the house at the end of the longest swim.

#include "Cave.h"

#include <vector>

namespace LevelMaker {

class ChainPlacer {
public:
    explicit ChainPlacer(const Plan& plan);

    std::vector<Point> Stems(int count) const;
    Point House() const;

private:
    // Open corners within 3 corners of the point: how open the water is there.
    int Openness(const Point& p) const;

    const Plan& m_plan;
    // For every corner: the swim to the nearest corner of the main way (-1 where solid), and the
    // index of that corner in the path.
    std::vector<int> m_offPath;
    std::vector<int> m_pathIndex;
};

} // namespace LevelMaker
