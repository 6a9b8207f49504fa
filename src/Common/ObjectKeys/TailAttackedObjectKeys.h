#pragma once
// The level-file keys of objects the avatar's tail attack can reach: key, type, default and
// accessors, in the order they are written. The game's class and the editor's class of this name
// both declare them from here; the editor's creatures and bosses, which lack this base, too.

#include "QelEngine/Common/PropertyInfo.h"
#include "src/Common/ObjectKeys/KeyLimits.h"
#include "src/Common/ObjectKeys/PropertyRow.h"

#include <cstdint>
#include <string>

struct TailAttackedObjectKeys {
    static constexpr float Radius = 0.15f;
    // A size that can be hit, drawn and scaled by: never 0 or less, never beyond any level.
    static constexpr KeyLimits<float> RadiusLimits{0.01f, 100.0f};

    // Appends the keys to C's own list; C has Get and Set for each accessor named here.
    template <class C>
    static void Declare()
    {
        AddLimitedProperty<C, float>(
            "Radius", RadiusLimits, [](const C& object) -> float { return object.GetRadius(); },
            [](C& object, const float& value) { object.SetRadius(value); });
    }

    // The rows of the editor's Properties pane, in its order.
    static constexpr PropertyRow Rows[] = {
        PropertyRow::Float("Radius", "Radius", 0.05f),
    };
};
