#pragma once
// The level-file keys of the sea serpent: key, type, default and accessors, in the order they are
// written. The game's class and the editor's class of this name both declare them from here.

#include "QelEngine/Common/PropertyInfo.h"
#include "src/Common/ObjectKeys/KeyLimits.h"
#include "src/Common/ObjectKeys/PropertyRow.h"

#include <cstdint>
#include <string>

struct SeaSerpentKeys {
    static constexpr float Rotation = 0.0f;
    static constexpr int PartsCount = 10;

    // Appends the keys to C's own list; C has Get and Set for each accessor named here.
    template <class C>
    static void Declare()
    {
        AddLimitedProperty<C, float>(
            "Rotation", FloatLimits, [](const C& object) -> float { return object.GetRotation(); },
            [](C& object, const float& value) { object.SetRotation(value); });
        Qel::AddProperty<C, int>(
            "PartsCount", [](const C& object) -> int { return object.GetPartsCount(); },
            [](C& object, const int& value) { object.SetPartsCount(value); });
    }

    // The rows of the editor's Properties pane, in its order. The editor builds a visual of every
    // part, so it takes no more than a thousand.
    static constexpr PropertyRow Rows[] = {
        PropertyRow::Float("Rotation", "Rotation", 10.0f),
        PropertyRow::Int("Parts count", "PartsCount", 1).Limited(0, 1000, "a sea serpent has 0 to 1000 parts"),
    };
};
