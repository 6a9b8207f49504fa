#pragma once
// The level-file keys of the links of the progress chain: key, type, default and accessors, in the order they are
// written. The game's class and the editor's class of this name both declare them from here.

#include "QelEngine/Common/PropertyInfo.h"
#include "src/Common/ObjectKeys/PropertyRow.h"

#include <cstdint>
#include <string>

struct ProgressChainElementKeys {
    static constexpr int Order = 0;

    // Appends the keys to C's own list; C has Get and Set for each accessor named here.
    template <class C>
    static void Declare()
    {
        Qel::AddProperty<C, int>(
            "Order", [](const C& object) -> int { return object.GetOrder(); },
            [](C& object, const int& value) { object.SetOrder(value); });
    }

    // The rows of the editor's Properties pane, in its order.
    static constexpr PropertyRow Rows[] = {
        PropertyRow::Order("Order", "Order"),
    };
};
