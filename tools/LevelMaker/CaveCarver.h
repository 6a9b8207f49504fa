#pragma once
// Carves a level's cave in one of several styles, inside a solid border, fills the pockets the
// avatar cannot reach, and finds the exit (the open corner farthest by swimming from the start)
// and the shortest swim to it.

#include "Cave.h"
#include "Random.h"

namespace LevelMaker {

enum class CaveStyle {
    Tunnel,   // one long winding tunnel from end to end, widened by the current into side pockets
    Chambers, // open chambers joined by narrows
    Shafts,   // tall vertical shafts linked by ledges, the level higher than wide
    Maze,     // a branching maze of passages with dead ends
};

const char* StyleName(CaveStyle style);

class CaveCarver {
public:
    CaveCarver(CaveStyle style, Random& random) : m_style(style), m_random(random) {}

    // A plan of width x height corners.
    Plan Carve(int width, int height);
    // The plan inside a frame of solid rock wide enough that the camera, even on a wide window,
    // never looks past the level's edge into the open water of the layers behind.
    static Plan Framed(const Plan& plan, int padX, int padY);

private:
    Point Tunnel(Cave& cave);
    Point Rooms(Cave& cave, int columns, int rows, int minRadius, int maxRadius, int passage, int extraLinks);
    // A passage of the given half-width between two points, wandering a little.
    void Passage(Cave& cave, Point from, const Point& to, int radius);
    // Pockets the avatar cannot reach are filled; the exit and the path are found.
    void Finish(Plan& plan);

    CaveStyle m_style;
    Random& m_random;
};

} // namespace LevelMaker
