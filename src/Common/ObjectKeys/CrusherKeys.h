#pragma once
// The level-file keys of the crusher: key, type, default and accessors, in the order they are
// written. The game's class and the editor's class of this name both declare them from here.

#include "QelEngine/Common/PropertyInfo.h"
#include "src/Common/ObjectKeys/KeyLimits.h"
#include "src/Common/ObjectKeys/PropertyRow.h"

#include <cstdint>
#include <string>

// The look of a crusher (0 to 13); level files hold it as an integer.
enum class CrusherVisual : int32_t {};

struct CrusherKeys {
    static constexpr CrusherVisual Visual = CrusherVisual{0};
    static constexpr bool Enabled = true;
    static constexpr bool Horizontal = false;
    static constexpr bool InitiallyClosed = false;
    static constexpr float Distance = 1.0f;
    static constexpr float InitialDelay = 0.0f;
    static constexpr float ForwardDelay = 1.0f;
    static constexpr float BackDelay = 1.0f;
    static constexpr float ForwardSpeed = 1.0f;
    static constexpr float BackwardSpeed = 1.0f;
    static constexpr const char* SoundPreset = "";

    // Appends the keys to C's own list; C has Get and Set for each accessor named here.
    template <class C>
    static void Declare()
    {
        Qel::AddProperty<C, CrusherVisual>(
            "Visual", [](const C& object) -> CrusherVisual { return object.GetVisualKind(); },
            [](C& object, const CrusherVisual& value) { object.SetVisualKind(value); });
        Qel::AddProperty<C, bool>(
            "Enabled", [](const C& object) -> bool { return object.GetEnabled(); },
            [](C& object, const bool& value) { object.SetEnabled(value); });
        Qel::AddProperty<C, bool>(
            "Horizontal", [](const C& object) -> bool { return object.GetHorizontal(); },
            [](C& object, const bool& value) { object.SetHorizontal(value); });
        Qel::AddProperty<C, bool>(
            "InitiallyClosed", [](const C& object) -> bool { return object.GetInitiallyClosed(); },
            [](C& object, const bool& value) { object.SetInitiallyClosed(value); });
        AddLimitedProperty<C, float>(
            "Distance", FloatLimits, [](const C& object) -> float { return object.GetDistance(); },
            [](C& object, const float& value) { object.SetDistance(value); });
        AddLimitedProperty<C, float>(
            "InitialDelay", FloatLimits, [](const C& object) -> float { return object.GetInitialDelay(); },
            [](C& object, const float& value) { object.SetInitialDelay(value); });
        AddLimitedProperty<C, float>(
            "ForwardDelay", FloatLimits, [](const C& object) -> float { return object.GetForwardDelay(); },
            [](C& object, const float& value) { object.SetForwardDelay(value); });
        AddLimitedProperty<C, float>(
            "BackDelay", FloatLimits, [](const C& object) -> float { return object.GetBackDelay(); },
            [](C& object, const float& value) { object.SetBackDelay(value); });
        AddLimitedProperty<C, float>(
            "ForwardSpeed", FloatLimits, [](const C& object) -> float { return object.GetForwardSpeed(); },
            [](C& object, const float& value) { object.SetForwardSpeed(value); });
        AddLimitedProperty<C, float>(
            "BackwardSpeed", FloatLimits, [](const C& object) -> float { return object.GetBackwardSpeed(); },
            [](C& object, const float& value) { object.SetBackwardSpeed(value); });
        AddLimitedProperty<C, std::string>(
            "SoundPreset", TextLimits, [](const C& object) -> std::string { return object.GetSoundPreset(); },
            [](C& object, const std::string& value) { object.SetSoundPreset(value); });
    }

    // The looks the editor offers; "None" and "Test" only to a crusher that has one of them.
    static constexpr PropertyRowChoice VisualChoices[] = {
        {"None", 0, true}, {"Test", 1, true}, {"HammerFish", 2}, {"CoralBarb 1", 3}, {"CoralBarb 2", 12},
        {"CoralBarb 3", 13}, {"Crystal 1", 4},  {"Crystal 2", 5},  {"Crystal 3", 6},   {"Crystal 4", 7},
        {"Crystal 5", 8},    {"Crystal 6", 9},  {"Crystal 7", 10}, {"CrystalLarge", 11},
    };
    // The rows of the editor's Properties pane, in its order.
    static constexpr PropertyRow Rows[] = {
        PropertyRow::Enumeration<CrusherVisual>("Visual", "Visual", VisualChoices),
        PropertyRow::SoundPreset("Sound preset", "SoundPreset"),
        PropertyRow::Bool("Enabled", "Enabled"),
        PropertyRow::Bool("Horizontal", "Horizontal"),
        PropertyRow::Bool("Initially closed", "InitiallyClosed"),
        PropertyRow::Float("Distance", "Distance", 0.1f),
        PropertyRow::Float("Initial delay", "InitialDelay", 0.1f),
        PropertyRow::Float("Forward delay", "ForwardDelay", 0.1f),
        PropertyRow::Float("Back delay", "BackDelay", 0.1f),
        PropertyRow::Float("Forward speed", "ForwardSpeed", 0.1f),
        PropertyRow::Float("Backward speed", "BackwardSpeed", 0.1f),
    };
};
