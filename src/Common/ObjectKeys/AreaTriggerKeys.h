#pragma once
// The level-file keys of an area trigger: key, type, default and accessors, in the order they are
// written. The game's class and the editor's class of this name both declare them from here.

#include "QelEngine/Common/PropertyInfo.h"
#include "src/Common/ObjectKeys/KeyLimits.h"
#include "src/Common/ObjectKeys/PropertyRow.h"
#include "QelEngine/Common/Vector2.h"

#include <cstdint>
#include <string>

struct AreaTriggerKeys {
    static constexpr bool Enabled = true;
    static constexpr Qel::Vector2 Size = Qel::Vector2(3.0f, 3.0f);
    static constexpr int SecretAreaScore = 0;

    // Appends the keys to C's own list; C has Get and Set for each accessor named here.
    template <class C>
    static void Declare()
    {
        Qel::AddProperty<C, bool>(
            "Enabled", [](const C& object) -> bool { return object.GetEnabled(); },
            [](C& object, const bool& value) { object.SetEnabled(value); });
        AddLimitedProperty<C, Qel::Vector2>(
            "Size", VectorLimits, [](const C& object) -> Qel::Vector2 { return object.GetSize(); },
            [](C& object, const Qel::Vector2& value) { object.SetSize(value); });
        Qel::AddProperty<C, int>(
            "SecretAreaScore", [](const C& object) -> int { return object.GetSecretAreaScore(); },
            [](C& object, const int& value) { object.SetSecretAreaScore(value); });
    }

    // The rows of the editor's Properties pane, in its order.
    static constexpr PropertyRow Rows[] = {
        PropertyRow::Bool("Enabled", "Enabled"),
        PropertyRow::Vector("Size", "Size"),
        PropertyRow::Int("Secret Area score", "SecretAreaScore", 100),
    };
};
