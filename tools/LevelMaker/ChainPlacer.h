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
    // A trigger of the house (of the usual side of 3) stands this many corners short of it, a coin
    // no nearer than this: the house's centre is left to the house.
    static constexpr int kHouseCentreClearance = 2;

    explicit ChainPlacer(const Plan& plan);

    std::vector<Point> Stems(int count) const;
    Point House() const;
    // The corner of the main way by which the swim from the start comes up to the house, the
    // distance short of it along either axis: where what the house says is shown before the
    // avatar is over it, and nothing covers its centre.
    Point BeforeTheHouse(int distance) const;

    // The swim from the corner to the nearest corner of the main way (-1 where solid), and the
    // index of that corner in the path.
    int OffPath(const Point& p) const { return m_offPath[m_plan.cave.Index(p.x, p.y)]; }
    int PathIndex(const Point& p) const { return m_pathIndex[m_plan.cave.Index(p.x, p.y)]; }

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
