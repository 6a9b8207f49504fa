#pragma once
// The level-file keys of a coin: key, type, default and accessors, in the order they are
// written. The game's class and the editor's class of this name both declare them from here.

#include "QelEngine/Common/PropertyInfo.h"
#include "src/Common/ObjectKeys/PropertyRow.h"

#include <cstdint>
#include <string>

// The size of a coin, an index into the coin-size table; level files hold it as an integer.
enum class CoinSize : int32_t {};

struct CoinKeys {
    static constexpr CoinSize Size = CoinSize{0};
    static constexpr bool IgnoredBySwimmer = false;

    // Appends the keys to C's own list; C has Get and Set for each accessor named here.
    template <class C>
    static void Declare()
    {
        Qel::AddProperty<C, CoinSize>(
            "Size", [](const C& object) -> CoinSize { return object.GetSize(); },
            [](C& object, const CoinSize& value) { object.SetSize(value); });
        Qel::AddProperty<C, bool>(
            "IgnoredBySwimmer", [](const C& object) -> bool { return object.GetIgnoredBySwimmer(); },
            [](C& object, const bool& value) { object.SetIgnoredBySwimmer(value); });
    }

    static constexpr PropertyRowChoice SizeChoices[] = {{"Small", 0}, {"Medium", 1}, {"Large", 2}};
    // The rows of the editor's Properties pane, in its order.
    static constexpr PropertyRow Rows[] = {
        PropertyRow::Enumeration<CoinSize>("Size", "Size", SizeChoices).Limited(0, 2, "a coin size is 0, 1 or 2"),
        PropertyRow::Bool("Ignored by swimmer", "IgnoredBySwimmer"),
    };
};
