#pragma once
// The level-file keys of toxic junk: key, type, default and accessors, in the order they are
// written. The game's class and the editor's class of this name both declare them from here.

#include "QelEngine/Common/PropertyInfo.h"
#include "src/Common/ObjectKeys/KeyLimits.h"
#include "src/Common/ObjectKeys/PropertyRow.h"

#include <cstdint>
#include <string>

// The look of a piece of toxic junk; level files hold it as an integer.
enum class ToxicJunkVisual : int32_t {};

struct ToxicJunkKeys {
    static constexpr float Rotation = 0.0f;
    static constexpr float Scale = 1.0f;
    static constexpr ToxicJunkVisual Visual = ToxicJunkVisual{0};

    // Appends the keys to C's own list; C has Get and Set for each accessor named here.
    template <class C>
    static void Declare()
    {
        AddLimitedProperty<C, float>(
            "Rotation", FloatLimits, [](const C& object) -> float { return object.GetRotation(); },
            [](C& object, const float& value) { object.SetRotation(value); });
        AddLimitedProperty<C, float>(
            "Scale", FloatLimits, [](const C& object) -> float { return object.GetScale(); },
            [](C& object, const float& value) { object.SetScale(value); });
        Qel::AddProperty<C, ToxicJunkVisual>(
            "Visual", [](const C& object) -> ToxicJunkVisual { return object.GetVisualKind(); },
            [](C& object, const ToxicJunkVisual& value) { object.SetVisualKind(value); });
    }

    static constexpr PropertyRowChoice VisualChoices[] = {
        {"Barrel 1", 0}, {"Barrel 2", 1}, {"Wheel 1", 2}, {"Wheel 2", 3}};
    // The rows of the editor's Properties pane, in its order.
    static constexpr PropertyRow Rows[] = {
        PropertyRow::Enumeration<ToxicJunkVisual>("Visual", "Visual", VisualChoices),
        PropertyRow::Float("Rotation", "Rotation", 10.0f),
        PropertyRow::Float("Scale", "Scale", 0.1f),
    };
};
