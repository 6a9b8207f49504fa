#pragma once
// The level-file keys of creatures: key, type, default and accessors, in the order they are
// written. The game's class and the editor's class of this name both declare them from here.

#include "QelEngine/Common/PropertyInfo.h"
#include "src/Common/ObjectKeys/KeyLimits.h"
#include "src/Common/ObjectKeys/PropertyRow.h"

#include <cstdint>
#include <string>

struct CreatureKeys {
    static constexpr float Speed = 1.0f;
    // A factor of the creature's own speeds: 0 holds it still; no creature swims backwards.
    static constexpr KeyLimits<float> SpeedLimits{0.0f, 100.0f};
    static constexpr bool InstantKill = false;

    // Appends the keys to C's own list; C has Get and Set for each accessor named here.
    template <class C>
    static void Declare()
    {
        AddLimitedProperty<C, float>(
            "Speed", SpeedLimits, [](const C& object) -> float { return object.GetSpeed(); },
            [](C& object, const float& value) { object.SetSpeed(value); });
        Qel::AddProperty<C, bool>(
            "InstantKill", [](const C& object) -> bool { return object.GetInstantKill(); },
            [](C& object, const bool& value) { object.SetInstantKill(value); });
    }

    // The rows of the editor's Properties pane, in its order.
    static constexpr PropertyRow Rows[] = {
        PropertyRow::Float("Speed", "Speed", 0.1f),
        PropertyRow::Bool("Instant kill", "InstantKill"),
    };
};
