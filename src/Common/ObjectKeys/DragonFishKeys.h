#pragma once
// The level-file keys of the dragon fish: key, type, default and accessors, in the order they are
// written. The game's class and the editor's class of this name both declare them from here.

#include "QelEngine/Common/PropertyInfo.h"
#include "src/Common/ObjectKeys/KeyLimits.h"
#include "src/Common/ObjectKeys/PropertyRow.h"

#include <cstdint>
#include <string>

struct DragonFishKeys {
    static constexpr int MaxFriends = 10;
    static constexpr const char* PathVertex = "";

    // Appends the keys to C's own list; C has Get and Set for each accessor named here.
    template <class C>
    static void Declare()
    {
        Qel::AddProperty<C, int>(
            "MaxFriends", [](const C& object) -> int { return object.GetMaxFriends(); },
            [](C& object, const int& value) { object.SetMaxFriends(value); });
        AddLimitedProperty<C, std::string>(
            "PathVertex", TextLimits, [](const C& object) -> std::string { return object.GetPathVertex(); },
            [](C& object, const std::string& value) { object.SetPathVertex(value); });
    }

    // The rows of the editor's Properties pane, in its order.
    static constexpr PropertyRow Rows[] = {
        PropertyRow::Int("Max friends", "MaxFriends", 1),
        PropertyRow::ObjectName("Path vertex", "PathVertex"),
    };
};
