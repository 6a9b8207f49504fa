#pragma once
// The level-file keys of the hive: key, type, default and accessors, in the order they are
// written. The game's class and the editor's class of this name both declare them from here.

#include "QelEngine/Common/PropertyInfo.h"
#include "src/Common/ObjectKeys/KeyLimits.h"
#include "src/Common/ObjectKeys/PropertyRow.h"

#include <cstdint>
#include <string>

struct HiveKeys {
    static constexpr int Health = 100;
    // Hits the hive takes; its damage stages are counted as fractions of it.
    static constexpr KeyLimits<int> HealthLimits{0, 1'000'000};
    static constexpr float ReloadTime = 1.0f;
    static constexpr const char* SpawnDescription = "";

    // Appends the keys to C's own list; C has Get and Set for each accessor named here.
    template <class C>
    static void Declare()
    {
        AddLimitedProperty<C, int>(
            "Health", HealthLimits, [](const C& object) -> int { return object.GetHealth(); },
            [](C& object, const int& value) { object.SetHealth(value); });
        AddLimitedProperty<C, float>(
            "ReloadTime", FloatLimits, [](const C& object) -> float { return object.GetReloadTime(); },
            [](C& object, const float& value) { object.SetReloadTime(value); });
        AddLimitedProperty<C, std::string>(
            "SpawnDescription", TextLimits, [](const C& object) -> std::string { return object.GetSpawnDescription(); },
            [](C& object, const std::string& value) { object.SetSpawnDescription(value); });
    }

    // The rows of the editor's Properties pane, in its order.
    static constexpr PropertyRow Rows[] = {
        PropertyRow::Int("Health", "Health", 1)
            .Limited(HealthLimits.low, HealthLimits.high, "a hive takes 0 to 1000000 hits"),
        PropertyRow::Float("Reload time", "ReloadTime", 0.1f),
        PropertyRow::LongText("Spawn description", "SpawnDescription"),
    };
};
