#pragma once
// The level-file keys of the sea hog: key, type, default and accessors, in the order they are
// written. The game's class and the editor's class of this name both declare them from here.

#include "QelEngine/Common/PropertyInfo.h"
#include "src/Common/ObjectKeys/KeyLimits.h"
#include "src/Common/ObjectKeys/PropertyRow.h"

#include <cstdint>
#include <string>

struct SeaHogKeys {
    static constexpr float Rotation = -90.0f;
    static constexpr float AttackDistance = 4.0f;
    static constexpr float AttackVelocity = 3.1f;
    static constexpr float ReturnVelocity = 1.0f;
    // Units a second; a hog of none (0 or less) never fires.
    static constexpr KeyLimits<float> AttackVelocityLimits{-1000.0f, 1000.0f};

    // Appends the keys to C's own list; C has Get and Set for each accessor named here.
    template <class C>
    static void Declare()
    {
        AddLimitedProperty<C, float>(
            "Rotation", FloatLimits, [](const C& object) -> float { return object.GetRotation(); },
            [](C& object, const float& value) { object.SetRotation(value); });
        AddLimitedProperty<C, float>(
            "AttackDistance", FloatLimits, [](const C& object) -> float { return object.GetAttackDistance(); },
            [](C& object, const float& value) { object.SetAttackDistance(value); });
        AddLimitedProperty<C, float>(
            "AttackVelocity", AttackVelocityLimits, [](const C& object) -> float { return object.GetAttackVelocity(); },
            [](C& object, const float& value) { object.SetAttackVelocity(value); });
        AddLimitedProperty<C, float>(
            "ReturnVelocity", FloatLimits, [](const C& object) -> float { return object.GetReturnVelocity(); },
            [](C& object, const float& value) { object.SetReturnVelocity(value); });
    }

    // The rows of the editor's Properties pane, in its order.
    static constexpr PropertyRow Rows[] = {
        PropertyRow::Float("Attack distance", "AttackDistance", 0.1f),
        PropertyRow::Float("Attack velocity", "AttackVelocity", 0.1f),
        PropertyRow::Float("Return velocity", "ReturnVelocity", 0.1f),
        PropertyRow::Float("Rotation", "Rotation", 10.0f),
    };
};
