#pragma once
// The level-file keys of a light: key, type, default and accessors, in the order they are
// written. The game's class and the editor's class of this name both declare them from here.

#include "QelEngine/Common/Color.h"
#include "QelEngine/Common/PropertyInfo.h"
#include "src/Common/ObjectKeys/KeyLimits.h"
#include "src/Common/ObjectKeys/PropertyRow.h"

#include <cstdint>
#include <string>

struct LightKeys {
    static constexpr bool Enabled = true;
    static constexpr Qel::Color Color = Qel::Color(0xFFFFFFFFu);
    static constexpr float Radius = 5.0f;
    static constexpr float EnableTime = 0.0f;

    // Appends the keys to C's own list; C has Get and Set for each accessor named here.
    template <class C>
    static void Declare()
    {
        Qel::AddProperty<C, bool>(
            "Enabled", [](const C& object) -> bool { return object.GetEnabled(); },
            [](C& object, const bool& value) { object.SetEnabled(value); });
        Qel::AddProperty<C, Qel::Color>(
            "Color", [](const C& object) -> Qel::Color { return object.GetColor(); },
            [](C& object, const Qel::Color& value) { object.SetColor(value); });
        AddLimitedProperty<C, float>(
            "Radius", FloatLimits, [](const C& object) -> float { return object.GetRadius(); },
            [](C& object, const float& value) { object.SetRadius(value); });
        AddLimitedProperty<C, float>(
            "EnableTime", FloatLimits, [](const C& object) -> float { return object.GetEnableTime(); },
            [](C& object, const float& value) { object.SetEnableTime(value); });
    }

    // The rows of the editor's Properties pane, in its order.
    static constexpr PropertyRow Rows[] = {
        PropertyRow::Bool("Enabled", "Enabled"),
        PropertyRow::Color("Color", "Color"),
        PropertyRow::Float("Radius", "Radius", 1.0f),
        PropertyRow::Float("Turn On/Off time", "EnableTime", 0.1f),
    };
};
