#pragma once
// The level-file keys of the jellyfish: key, type, default and accessors, in the order they are
// written. The game's class and the editor's class of this name both declare them from here.

#include "QelEngine/Common/PropertyInfo.h"
#include "src/Common/ObjectKeys/KeyLimits.h"
#include "src/Common/ObjectKeys/PropertyRow.h"

#include <cstdint>
#include <string>

struct JellyfishKeys {
    static constexpr float Scale = 1.0f;
    static constexpr float UpSpeed = 1.0f;
    static constexpr float DownSpeed = 1.0f;
    static constexpr float Distance = 3.0f;
    static constexpr float AnimationSpeed = 1.0f;
    static constexpr float InitialDelay = 0.0f;
    // A factor of the scene's own pace: 0 holds it still.
    static constexpr KeyLimits<float> AnimationSpeedLimits{0.0f, 100.0f};

    // Appends the keys to C's own list; C has Get and Set for each accessor named here.
    template <class C>
    static void Declare()
    {
        AddLimitedProperty<C, float>(
            "Scale", FloatLimits, [](const C& object) -> float { return object.GetScale(); },
            [](C& object, const float& value) { object.SetScale(value); });
        AddLimitedProperty<C, float>(
            "UpSpeed", FloatLimits, [](const C& object) -> float { return object.GetUpSpeed(); },
            [](C& object, const float& value) { object.SetUpSpeed(value); });
        AddLimitedProperty<C, float>(
            "DownSpeed", FloatLimits, [](const C& object) -> float { return object.GetDownSpeed(); },
            [](C& object, const float& value) { object.SetDownSpeed(value); });
        AddLimitedProperty<C, float>(
            "Distance", FloatLimits, [](const C& object) -> float { return object.GetDistance(); },
            [](C& object, const float& value) { object.SetDistance(value); });
        AddLimitedProperty<C, float>(
            "AnimationSpeed", AnimationSpeedLimits, [](const C& object) -> float { return object.GetAnimationSpeed(); },
            [](C& object, const float& value) { object.SetAnimationSpeed(value); });
        AddLimitedProperty<C, float>(
            "InitialDelay", FloatLimits, [](const C& object) -> float { return object.GetInitialDelay(); },
            [](C& object, const float& value) { object.SetInitialDelay(value); });
    }

    // The rows of the editor's Properties pane, in its order.
    static constexpr PropertyRow Rows[] = {
        PropertyRow::Float("Scale", "Scale", 0.1f),
        PropertyRow::Float("UpSpeed", "UpSpeed", 0.1f),
        PropertyRow::Float("DownSpeed", "DownSpeed", 0.1f),
        PropertyRow::Float("Distance", "Distance", 0.1f),
        PropertyRow::Float("AnimationSpeed", "AnimationSpeed", 0.1f),
        PropertyRow::Float("InitialDelay", "InitialDelay", 0.1f),
    };
};
