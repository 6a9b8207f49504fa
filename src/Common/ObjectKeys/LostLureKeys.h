#pragma once
// The level-file keys of a lost lure: key, type, default and accessors, in the order they are
// written. The game's class and the editor's class of this name both declare them from here.

#include "QelEngine/Common/PropertyInfo.h"
#include "src/Common/ObjectKeys/KeyLimits.h"
#include "src/Common/ObjectKeys/PropertyRow.h"

#include <cstdint>
#include <string>

struct LostLureKeys {
    static constexpr float Scale = 1.0f;

    // Appends the keys to C's own list; C has Get and Set for each accessor named here.
    template <class C>
    static void Declare()
    {
        AddLimitedProperty<C, float>(
            "Scale", FloatLimits, [](const C& object) -> float { return object.GetScale(); },
            [](C& object, const float& value) { object.SetScale(value); });
    }

    // The rows of the editor's Properties pane, in its order.
    static constexpr PropertyRow Rows[] = {
        PropertyRow::Float("Scale", "Scale", 0.1f),
    };
};
