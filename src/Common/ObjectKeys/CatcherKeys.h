#pragma once
// The level-file keys of the catcher: key, type, default and accessors, in the order they are
// written. The game's class and the editor's class of this name both declare them from here.

#include "QelEngine/Common/PropertyInfo.h"
#include "src/Common/ObjectKeys/KeyLimits.h"
#include "src/Common/ObjectKeys/PropertyRow.h"

#include <cstdint>
#include <string>

struct CatcherKeys {
    static constexpr int MaxFriends = 0;
    // 0 stands for the tuning's CatcherMaxFriends.
    static constexpr KeyLimits<int> MaxFriendsLimits{0, INT32_MAX};

    // Appends the keys to C's own list; C has Get and Set for each accessor named here.
    template <class C>
    static void Declare()
    {
        AddLimitedProperty<C, int>(
            "MaxFriends", MaxFriendsLimits, [](const C& object) -> int { return object.GetMaxFriends(); },
            [](C& object, const int& value) { object.SetMaxFriends(value); });
    }

    // The rows of the editor's Properties pane, in its order.
    static constexpr PropertyRow Rows[] = {
        PropertyRow::Int("Max friends", "MaxFriends", 1),
    };
};
