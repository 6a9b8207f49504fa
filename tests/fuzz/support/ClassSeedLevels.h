#pragma once
// Level files of the seeds that place the game's classes: a main layer without a grid, the avatar
// at (1, 1) and the objects given. A placement puts an object of a placeable class with what it
// needs beside it in the level: a path for those that swim one, the places of the boss that hides.

#include "src/Common/PlaceableClasses.h"
#include "src/Game/Objects/Bosses/BossStealth.h"

#include "QelEngine/Common/StringUtils.h"

#include <string>
#include <vector>

namespace Fuzz {

// The class of the fuzzed levels' avatar.
inline constexpr const char* SeedAvatarClass = "Fuzz::Avatar";

inline std::string SeedLevel(const std::string& objects)
{
    return "\"Qel::Scene\" {\n\tActors [\n\t\t\"Qel::Scene\" {\n\t\t}\n\t]\n}\n[\n\"Layer\" {\n\tMain true\n}\n][\n"
           "\t\"" + std::string(SeedAvatarClass) + "\" {\n\t\tPosition [ 1.00000 1.00000 ]\n\t}\n" + objects + "]\n";
}

inline std::string SeedObject(const std::string& className, float x, float y, const std::string& fields = "")
{
    return Qel::Sprintf("\t\"%s\" {\n\t\tPosition [ %.5f %.5f ]\n", className.c_str(), double(x), double(y)) + fields +
           "\t}\n";
}

// The path of a swimmer is named after its class, so that several swimmers keep their own.
inline std::string SeedPlacement(const std::string& className, float x, float y)
{
    if (className == "BossSwimmer" || className == "DragonFish") {
        const std::string route = className + "Route";
        return SeedObject(className, x, y, "\t\tPathVertex \"" + route + "\"\n") +
               SeedObject("PathVertex", x + 1, y + 1,
                          "\t\tName \"" + route + "\"\n\t\tNextVertexName \"" + route + "End\"\n") +
               SeedObject("PathVertex", x + 2, y + 1, "\t\tName \"" + route + "End\"\n");
    }
    std::string text = SeedObject(className, x, y);
    if (className == "BossStealth")
        for (int i = 1; i <= BossStealth::kPlaces; ++i)
            text += SeedObject("Landmark", x + float(i), y + 2, Qel::Sprintf("\t\tName \"StealthPosition%d\"\n", i));
    return text;
}

// The placeable classes but the avatar, which every seed level has already.
inline std::vector<std::string> SeedClasses()
{
    std::vector<std::string> classes;
    for (const std::string& name : PlaceableClasses())
        if (name != "Avatar")
            classes.push_back(name);
    return classes;
}

// The level of the class alone, near the avatar.
inline std::string SeedLevelOf(const std::string& className)
{
    return SeedLevel(SeedPlacement(className, 4.0f, 3.0f));
}

// The level of every placeable class, each on a row of its own below the avatar.
inline std::string SeedLevelOfAll()
{
    std::string objects;
    float y = 3.0f;
    for (const std::string& name : SeedClasses()) {
        objects += SeedPlacement(name, 4.0f, y);
        y += 4.0f;
    }
    return SeedLevel(objects);
}

} // namespace Fuzz
