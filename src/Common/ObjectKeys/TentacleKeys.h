#pragma once
// The level-file keys of the tentacle: key, type, default and accessors, in the order they are
// written. The game's class and the editor's class of this name both declare them from here.

#include "QelEngine/Common/PropertyInfo.h"
#include "src/Common/ObjectKeys/KeyLimits.h"
#include "src/Common/ObjectKeys/PropertyRow.h"

#include <cstdint>
#include <string>

struct TentacleKeys {
    static constexpr float Scale = 1.0f;
    static constexpr float Rotation = 0.0f;
    static constexpr float Amplitude = 1.0f;

    // Appends the keys to C's own list; C has Get and Set for each accessor named here.
    template <class C>
    static void Declare()
    {
        AddLimitedProperty<C, float>(
            "Scale", FloatLimits, [](const C& object) -> float { return object.GetScale(); },
            [](C& object, const float& value) { object.SetScale(value); });
        AddLimitedProperty<C, float>(
            "Rotation", FloatLimits, [](const C& object) -> float { return object.GetRotation(); },
            [](C& object, const float& value) { object.SetRotation(value); });
        AddLimitedProperty<C, float>(
            "Amplitude", FloatLimits, [](const C& object) -> float { return object.GetAmplitude(); },
            [](C& object, const float& value) { object.SetAmplitude(value); });
    }

    // The rows of the editor's Properties pane, in its order.
    static constexpr PropertyRow Rows[] = {
        PropertyRow::Float("Scale", "Scale", 0.1f),
        PropertyRow::Float("Rotation", "Rotation", 10.0f),
        PropertyRow::Float("Amplitude", "Amplitude", 0.1f),
    };
};
