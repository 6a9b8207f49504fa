#pragma once
// What a placeable class needs beside it in a level file: the route of those that swim one, the
// places of the boss that hides.

#include "src/Game/Objects/Bosses/BossStealth.h"

#include "QelEngine/Common/StringUtils.h"

#include <string>
#include <vector>

namespace GameTest {

// An object of the level file besides the one placed: its class and its fields.
struct Companion {
    std::string className;
    std::string fields;
};

// The companions of an object of the class: a route "Route" to "RouteEnd" from (6.5, 2.5) to
// (9.5, 3.5), or the stealth boss's places along y = 2.5 from x = 3.5 on.
inline std::vector<Companion> CompanionsOf(const std::string& className)
{
    const auto vertex = [](const char* name, const char* position, const char* next) {
        return Companion{"PathVertex", Qel::Sprintf("\t\tPosition [ %s ]\n\t\tName \"%s\"\n\t\tNextVertexName \"%s\"\n",
                                                    position, name, next)};
    };
    if (className == "BossSwimmer" || className == "DragonFish")
        return {vertex("Route", "6.50000 2.50000", "RouteEnd"), vertex("RouteEnd", "9.50000 3.50000", "")};
    if (className == "BossStealth") {
        std::vector<Companion> places;
        for (int i = 1; i <= BossStealth::kPlaces; ++i)
            places.push_back({"Landmark", Qel::Sprintf("\t\tPosition [ %d.50000 2.50000 ]\n", i + 2) +
                                              Qel::Sprintf("\t\tName \"StealthPosition%d\"\n", i)});
        return places;
    }
    return {};
}

// The fields that place an object of the class at the position: with its route, for the classes
// that swim one.
inline std::string PlacedFields(const std::string& className, const char* position)
{
    std::string fields = Qel::Sprintf("\t\tPosition [ %s ]\n", position);
    if (className == "BossSwimmer" || className == "DragonFish")
        fields += "\t\tPathVertex \"Route\"\n";
    return fields;
}

} // namespace GameTest
