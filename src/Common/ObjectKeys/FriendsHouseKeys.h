#pragma once
// The level-file keys of the friends' house: key, type, default and accessors, in the order they are
// written. The game's class and the editor's class of this name both declare them from here.

#include "QelEngine/Common/PropertyInfo.h"
#include "src/Common/ObjectKeys/KeyLimits.h"
#include "src/Common/ObjectKeys/PropertyRow.h"

#include <cstdint>
#include <string>

struct FriendsHouseKeys {
    static constexpr int Count = 1;
    // A house needs one friend at least: the avatar hands in only to a house that still needs
    // some, so a house of none would never fill. At most more friends than any level holds.
    static constexpr KeyLimits<int> CountLimits{1, 1000};
    static constexpr bool TakeAllFriends = false;
    static constexpr const char* BubbleWallName = "";

    // Appends the keys to C's own list; C has Get and Set for each accessor named here.
    template <class C>
    static void Declare()
    {
        AddLimitedProperty<C, int>(
            "Count", CountLimits, [](const C& object) -> int { return object.GetCount(); },
            [](C& object, const int& value) { object.SetCount(value); });
        Qel::AddProperty<C, bool>(
            "TakeAllFriends", [](const C& object) -> bool { return object.GetTakeAllFriends(); },
            [](C& object, const bool& value) { object.SetTakeAllFriends(value); });
        AddLimitedProperty<C, std::string>(
            "BubbleWallName", TextLimits, [](const C& object) -> std::string { return object.GetBubbleWallName(); },
            [](C& object, const std::string& value) { object.SetBubbleWallName(value); });
    }

    // The rows of the editor's Properties pane, in its order.
    static constexpr PropertyRow Rows[] = {
        PropertyRow::Int("Friends count", "Count", 1)
            .Limited(CountLimits.low, CountLimits.high, "a friends' house takes 1 to 1000 friends"),
        PropertyRow::Bool("Take all friends", "TakeAllFriends"),
        PropertyRow::ObjectName("Bubble wall", "BubbleWallName"),
    };
};
