#pragma once
// Where a level's hazards go: vents and litter on the rock's tops, and columns of open water for
// things that swim up and down, all well off the main way so that the way itself stays safe and
// the hazards guard the side water.

#include "Cave.h"
#include "ChainPlacer.h"

#include <vector>

namespace LevelMaker {

// How far what is placed keeps from the points it must keep clear of and from each other.
enum class Clearance {
    // 7 corners along the grid from its spot: the first two stages', where hazards are met one by one.
    Wide,
    // Farther than 5 corners straight from the column of `room` corners over its spot, where a jet
    // blows or a creature swims up and down: beyond a geyser's jet or a tentacle's reach.
    Reach,
};

class HazardPlacer {
public:
    HazardPlacer(const Plan& plan, const ChainPlacer& chain, Clearance clearance);

    // Open corners on a rock's top with `room` open corners above them, at least `off` corners
    // off the way, spread along it, clear (Clearance) of the points given and of each other.
    // Fewer, or none, where the cave has no such places.
    std::vector<Point> Floors(int count, int room, int off, const std::vector<Point>& clear) const;
    // As Floors, on a flat floor that runs a corner on either side, open above: where what lies
    // on its side rests on the rock, clear of any wall.
    std::vector<Point> FlatFloors(int count, int room, int off, const std::vector<Point>& clear) const;
    // Open corners with `room` open corners above them and open water on both sides, otherwise
    // as Floors, but not necessarily on rock.
    std::vector<Point> Columns(int count, int room, int off, const std::vector<Point>& clear) const;

    // The corners from the point down to the main way, along the shortest swim: the avatar's way to
    // what it fetches there. Empty from a solid corner.
    std::vector<Point> RouteToWay(const Point& from) const;

    // The corners of the shortest swim between the two points; empty when none joins them.
    std::vector<Point> Route(const Point& from, const Point& to) const;

private:
    std::vector<Point> Spread(int count, int off, const std::vector<Point>& clear, bool onRock, int room,
                              bool flat = false) const;

    // Whether what stands at the corner with `room` open corners over it comes too near the point.
    bool Near(const Point& at, int room, const Point& q) const;

    const Plan& m_plan;
    const ChainPlacer& m_chain;
    Clearance m_clearance;
};

} // namespace LevelMaker
