#pragma once
// The level-file keys of a vertex of a path: key, type, default and accessors, in the order they are
// written. The game's class and the editor's class of this name both declare them from here.

#include "QelEngine/Common/PropertyInfo.h"
#include "src/Common/ObjectKeys/KeyLimits.h"
#include "src/Common/ObjectKeys/PropertyRow.h"

#include <cstdint>
#include <string>

struct PathVertexKeys {
    static constexpr const char* NextVertexName = "";

    // Appends the keys to C's own list; C has Get and Set for each accessor named here.
    template <class C>
    static void Declare()
    {
        AddLimitedProperty<C, std::string>(
            "NextVertexName", TextLimits, [](const C& object) -> std::string { return object.GetNextVertexName(); },
            [](C& object, const std::string& value) { object.SetNextVertexName(value); });
    }

    // The rows of the editor's Properties pane, in its order.
    static constexpr PropertyRow Rows[] = {
        PropertyRow::ObjectName("Next vertex", "NextVertexName"),
    };
};
