#pragma once
// Where the deep levels' long creatures swim: a dragon fish cruises a closed loop of path
// vertices laid along the stretch of the main way over which the avatar leads its friends, out
// and back, and sea serpents lie along the way further on, their bodies trailing back along it.
// The placer draws from a random stream of its own, so that it shifts nothing placed before it.

#include "Cave.h"
#include "Random.h"
#include "SavingPlaces.h"

#include <cstdint>
#include <vector>

namespace LevelMaker {

// A serpent's head corner and the direction of the way there, in degrees.
struct SerpentSpot {
    Point cell;
    float rotation = 0.0f;
};

class LongCreaturePlacer {
public:
    LongCreaturePlacer(const Plan& plan, uint64_t levelSeed);

    // The corners of a closed loop: out along the way every few corners, then back along it by
    // other corners, the last one leading to the first. Empty when the way is too short.
    std::vector<Point> DragonLoop();
    // Up to count spots on the way past the middle of the swim, apart from each other and from
    // the corners to keep clear, in open water where the way has some; none within the avatar's
    // reach of a place that saves.
    std::vector<SerpentSpot> Serpents(int count, const std::vector<Point>& clear, const SavingPlaces& saves);

private:
    // The corner and its eight neighbours are water.
    bool OpenAround(const Point& p) const;
    static bool Near(const Point& p, const std::vector<Point>& others, int distance);

    const Plan& m_plan;
    Random m_random;
};

} // namespace LevelMaker
