#pragma once
// Where the creatures of the walls and of open water wait along a level's main way: crabs on
// straight stretches of floor, ceiling or wall beside it, sea hogs in flat walls facing open water
// that the way crosses, and tank fish where the way runs through an open cave; none within the
// avatar's reach of a place that saves a checkpoint (SavingPlaces.h).

#include "Cave.h"
#include "ChainPlacer.h"
#include "SavingPlaces.h"

#include <vector>

namespace LevelMaker {

// A cell of the tile grid (cell (x, y) spans world x .. x + 1, y .. y + 1) and the corner mask of
// its shape: 3 a ceiling above, 5 a wall on the left, 10 a wall on the right, 12 a floor below.
struct WallSpot {
    Point cell;
    int mask;
};

class WallPlacer {
public:
    WallPlacer(const Plan& plan, const ChainPlacer& chain, const SavingPlaces& saves);

    // The corner mask of a cell: bit 0 its left-top corner solid, 1 right-top, 2 left-bottom,
    // 3 right-bottom.
    int Mask(const Point& cell) const;
    // The step from a straight wall into the water; (0, 0) for other masks.
    static Point Normal(int mask);

    // Straight walls three cells long whose water lies at most three corners off the way, spread over
    // the way past its first quarter; each at least 3 corners from the points taken, which grow
    // by the spots found.
    std::vector<WallSpot> Crabs(int count, std::vector<Point>& taken) const;
    // Flat walls whose water stays open for 5 units straight out, a line that the way crosses.
    std::vector<WallSpot> SeaHogs(int count, std::vector<Point>& taken) const;
    // Corners of the way's second half, or just off it, with open water for 2 corners all round,
    // that face a wall the fish can be baited into (BaitWall), and far enough from the sea hogs
    // given that the avatar never meets a fish and a hog at once.
    std::vector<Point> TankFish(int count, std::vector<Point>& taken, const std::vector<WallSpot>& hogs) const;
    // Whether a tank fish at the corner sees a straight wall 4 or 5 corners off, across open water
    // as deep as its charge from the ring round the avatar: 7 corners of rock in a row, with 6 open
    // corners in front of each. The avatar swims along it 2 corners off the rock; the fish's
    // charge at it misses and ends on the rock in front of the avatar.
    bool BaitWall(const Point& p) const;

private:
    template <class Accept>
    std::vector<WallSpot> Walls(int count, std::vector<Point>& taken, int begin, int end, Accept accept) const;
    bool StraightRun(const Point& cell, int mask, int cells) const;
    bool Clear(const Point& p, const std::vector<Point>& taken) const;
    bool OpenWithin(const Point& p, int radius) const;
    // Whether the corners round the world point are all water.
    bool WaterAt(float x, float y) const;

    const Plan& m_plan;
    const ChainPlacer& m_chain;
    const SavingPlaces& m_saves;
};

} // namespace LevelMaker
