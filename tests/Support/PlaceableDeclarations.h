#pragma once
// What is wrong with a program's placeable classes (src/Common/PlaceableClasses.h), one text each:
// a declaration that names no class the program registers, an abstract class or one that is not a
// level object (of the program's own GameObject), and a name or a rank declared twice. Empty when
// the declarations are sound.

#include "src/Common/PlaceableClasses.h"

#include "QelEngine/Common/ClassInfo.h"
#include "QelEngine/Common/ClassRegistry.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace QelTest {

inline std::vector<std::string> PlaceableDeclarationProblems(const Qel::ClassInfo& levelObject)
{
    std::vector<std::string> problems;
    std::set<std::string> names;
    std::map<int, std::string> ranks;
    for (const PlaceableClass* declared : PlaceableClass::All()) {
        const std::string name(declared->GetName());
        const Qel::ClassInfo* info = Qel::ClassRegistry::Instance().FindClass(name);
        if (!info)
            problems.push_back(name + " is not a registered class");
        else if (info->IsAbstract())
            problems.push_back(name + " is abstract");
        else if (!info->IsKindOf(&levelObject))
            problems.push_back(name + " is not a " + levelObject.GetName());
        if (!names.insert(name).second)
            problems.push_back(name + " is declared placeable twice");
        const auto [other, first] = ranks.emplace(declared->GetRank(), name);
        if (!first)
            problems.push_back(name + " has the rank of " + other->second + ", " + std::to_string(declared->GetRank()));
    }
    return problems;
}

} // namespace QelTest
