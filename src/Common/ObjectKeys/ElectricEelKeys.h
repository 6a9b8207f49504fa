#pragma once
// The level-file keys of the electric eels: key, type, default and accessors, in the order they are
// written. The game's class and the editor's class of this name both declare them from here.

#include "QelEngine/Common/PropertyInfo.h"
#include "src/Common/ObjectKeys/KeyLimits.h"
#include "src/Common/ObjectKeys/PropertyRow.h"

#include <cstdint>
#include <string>

struct ElectricEelKeys {
    static constexpr float Rotation = 0.0f;
    static constexpr float Scale = 1.0f;
    static constexpr float Speed = 1.0f;
    // The scale of the eel's scene and of its reach.
    static constexpr KeyLimits<float> ScaleLimits{-100.0f, 100.0f};
    // Its top speed in units a second: 0 holds it still.
    static constexpr KeyLimits<float> SpeedLimits{0.0f, 100.0f};

    // Appends the keys to C's own list; C has Get and Set for each accessor named here.
    template <class C>
    static void Declare()
    {
        AddLimitedProperty<C, float>(
            "Rotation", FloatLimits, [](const C& object) -> float { return object.GetRotation(); },
            [](C& object, const float& value) { object.SetRotation(value); });
        AddLimitedProperty<C, float>(
            "Scale", ScaleLimits, [](const C& object) -> float { return object.GetScale(); },
            [](C& object, const float& value) { object.SetScale(value); });
        AddLimitedProperty<C, float>(
            "Speed", SpeedLimits, [](const C& object) -> float { return object.GetSpeed(); },
            [](C& object, const float& value) { object.SetSpeed(value); });
    }

    // The rows of the editor's Properties pane, in its order.
    static constexpr PropertyRow Rows[] = {
        PropertyRow::Float("Rotation", "Rotation", 10.0f),
        PropertyRow::Float("Speed", "Speed", 0.1f),
        PropertyRow::Float("Scale", "Scale", 0.1f),
    };
};
