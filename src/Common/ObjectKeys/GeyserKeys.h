#pragma once
// The level-file keys of the geyser: key, type, default and accessors, in the order they are
// written. The game's class and the editor's class of this name both declare them from here.

#include "QelEngine/Common/PropertyInfo.h"
#include "src/Common/ObjectKeys/KeyLimits.h"
#include "src/Common/ObjectKeys/PropertyRow.h"

#include <cstdint>
#include <string>

struct GeyserKeys {
    static constexpr bool Enabled = true;
    static constexpr float Direction = 0.0f;
    static constexpr float InitialDelay = 0.0f;
    static constexpr float IdleTime = 1.0f;
    static constexpr float EruptionTime = 1.0f;

    // Appends the keys to C's own list; C has Get and Set for each accessor named here.
    template <class C>
    static void Declare()
    {
        Qel::AddProperty<C, bool>(
            "Enabled", [](const C& object) -> bool { return object.GetEnabled(); },
            [](C& object, const bool& value) { object.SetEnabled(value); });
        AddLimitedProperty<C, float>(
            "Direction", FloatLimits, [](const C& object) -> float { return object.GetDirection(); },
            [](C& object, const float& value) { object.SetDirection(value); });
        AddLimitedProperty<C, float>(
            "InitialDelay", FloatLimits, [](const C& object) -> float { return object.GetInitialDelay(); },
            [](C& object, const float& value) { object.SetInitialDelay(value); });
        AddLimitedProperty<C, float>(
            "IdleTime", FloatLimits, [](const C& object) -> float { return object.GetIdleTime(); },
            [](C& object, const float& value) { object.SetIdleTime(value); });
        AddLimitedProperty<C, float>(
            "EruptionTime", FloatLimits, [](const C& object) -> float { return object.GetEruptionTime(); },
            [](C& object, const float& value) { object.SetEruptionTime(value); });
    }

    // The rows of the editor's Properties pane, in its order.
    static constexpr PropertyRow Rows[] = {
        PropertyRow::Bool("Enabled", "Enabled"),
        PropertyRow::Float("Direction", "Direction", 10.0f),
        PropertyRow::Float("Initial delay", "InitialDelay", 0.1f),
        PropertyRow::Float("Idle time", "IdleTime", 0.1f),
        PropertyRow::Float("Eruption time", "EruptionTime", 0.1f),
    };
};
