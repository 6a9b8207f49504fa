#pragma once
// The level-file keys of the urchin boss: key, type, default and accessors, in the order they are
// written. The game's class and the editor's class of this name both declare them from here.

#include "QelEngine/Common/PropertyInfo.h"
#include "src/Common/ObjectKeys/KeyLimits.h"
#include "src/Common/ObjectKeys/PropertyRow.h"

#include <cstdint>
#include <string>

struct BossDrUrchinKeys {
    // The urchin's size in place of its base's default.
    static constexpr float Radius = 0.47f;
    static constexpr const char* WeakenMessage = "";
    static constexpr const char* VulnerableMessage = "";

    // Appends the keys to C's own list; C has Get and Set for each accessor named here.
    template <class C>
    static void Declare()
    {
        AddLimitedProperty<C, std::string>(
            "WeakenMessage", TextLimits, [](const C& object) -> std::string { return object.GetWeakenMessage(); },
            [](C& object, const std::string& value) { object.SetWeakenMessage(value); });
        AddLimitedProperty<C, std::string>(
            "VulnerableMessage", TextLimits, [](const C& object) -> std::string { return object.GetVulnerableMessage(); },
            [](C& object, const std::string& value) { object.SetVulnerableMessage(value); });
    }

    // The rows of the editor's Properties pane, in its order.
    static constexpr PropertyRow Rows[] = {
        PropertyRow::LongText("Weaken message", "WeakenMessage"),
        PropertyRow::LongText("Vulnerable message", "VulnerableMessage"),
    };
};
