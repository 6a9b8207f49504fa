#pragma once
// The level-file keys of a school of fish: key, type, default and accessors, in the order they are
// written. The game's class and the editor's class of this name both declare them from here.

#include "QelEngine/Common/PropertyInfo.h"
#include "src/Common/ObjectKeys/PropertyRow.h"

#include <cstdint>
#include <string>

// The look of a school of fish; level files hold it as an integer.
enum class FishSchoolVisual : int32_t {};

struct FishSchoolKeys {
    static constexpr int Count = 10;
    static constexpr FishSchoolVisual Visual = FishSchoolVisual{0};

    // Appends the keys to C's own list; C has Get and Set for each accessor named here.
    template <class C>
    static void Declare()
    {
        Qel::AddProperty<C, int>(
            "Count", [](const C& object) -> int { return object.GetCount(); },
            [](C& object, const int& value) { object.SetCount(value); });
        Qel::AddProperty<C, FishSchoolVisual>(
            "Visual", [](const C& object) -> FishSchoolVisual { return object.GetVisualKind(); },
            [](C& object, const FishSchoolVisual& value) { object.SetVisualKind(value); });
    }

    static constexpr PropertyRowChoice VisualChoices[] = {{"Firefly", 0}, {"EyeFish", 1}};
    // The rows of the editor's Properties pane, in its order.
    static constexpr PropertyRow Rows[] = {
        PropertyRow::Int("Count", "Count", 1),
        PropertyRow::Enumeration<FishSchoolVisual>("Visual", "Visual", VisualChoices),
    };
};
