#pragma once
// Where the swarming creatures of the later stages wait: mergers in groups on the way, beholders
// past its middle, and electric eels in its narrowest stretches, some of them asleep out of the
// level until an area trigger on the way before them wakes them.

#include "Cave.h"

#include <string>
#include <vector>

namespace LevelMaker {

struct SwarmSpot {
    std::string className;
    Point cell;
    // The heading of an eel, degrees.
    float rotation = 0.0f;
    std::string name;
    // The names an area trigger starts.
    std::string target;
};

// The spots for the level at that story position (0 for the first level), whose friends' house
// stands at the corner: an eel's trigger keeps off its centre.
std::vector<SwarmSpot> PlaceSwarms(const Plan& plan, int story, const Point& house);

} // namespace LevelMaker
