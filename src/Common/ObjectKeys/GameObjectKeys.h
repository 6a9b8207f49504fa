#pragma once
// The level-file keys of every game object: key, type, default and accessors, in the order they are
// written. The game's class and the editor's class of this name both declare them from here.

#include "QelEngine/Common/PropertyInfo.h"
#include "src/Common/ObjectKeys/KeyLimits.h"
#include "src/Common/ObjectKeys/PropertyRow.h"
#include "QelEngine/Common/Vector2.h"

#include <cstdint>
#include <string>

struct GameObjectKeys {
    static constexpr Qel::Vector2 Position = Qel::Vector2(0.0f, 0.0f);
    static constexpr const char* Name = "";
    static constexpr const char* Goal = "";
    static constexpr const char* GoalTarget = "";
    static constexpr const char* Target = "";
    static constexpr bool SaveOnTrigger = false;
    // The key of the goal target, which the level also counts in its file (Level.h).
    static constexpr const char* GoalTargetKey = "GoalTarget";
    // Far enough for any level; a position much further out leaves too few digits for motion.
    static constexpr KeyLimits<Qel::Vector2> PositionLimits = VectorLimits;

    // Appends the keys to C's own list; C has Get and Set for each accessor named here.
    template <class C>
    static void Declare()
    {
        AddLimitedProperty<C, Qel::Vector2>(
            "Position", PositionLimits, [](const C& object) -> Qel::Vector2 { return object.GetPosition(); },
            [](C& object, const Qel::Vector2& value) { object.SetPosition(value); });
        AddLimitedProperty<C, std::string>(
            "Name", TextLimits, [](const C& object) -> std::string { return object.GetName(); },
            [](C& object, const std::string& value) { object.SetName(value); });
        AddLimitedProperty<C, std::string>(
            "Goal", TextLimits, [](const C& object) -> std::string { return object.GetGoal(); },
            [](C& object, const std::string& value) { object.SetGoal(value); });
        AddLimitedProperty<C, std::string>(
            GoalTargetKey, TextLimits, [](const C& object) -> std::string { return object.GetGoalTarget(); },
            [](C& object, const std::string& value) { object.SetGoalTarget(value); });
        AddLimitedProperty<C, std::string>(
            "Target", TextLimits, [](const C& object) -> std::string { return object.GetTarget(); },
            [](C& object, const std::string& value) { object.SetTarget(value); });
        Qel::AddProperty<C, bool>(
            "SaveOnTrigger", [](const C& object) -> bool { return object.GetSaveOnTrigger(); },
            [](C& object, const bool& value) { object.SetSaveOnTrigger(value); });
    }

    // The rows of the editor's Properties pane, in its order. The goal is edited as its text and its
    // icon; the "Action" rows are shown only for the classes that ask for them.
    static constexpr PropertyRow Rows[] = {
        PropertyRow::Text("Name", "Name"),
        PropertyRow::Vector("Position", "Position"),
        PropertyRow::GoalText("Goal", "Goal").In("Action"),
        PropertyRow::GoalIcon("Goal icon", "Goal").In("Action"),
        PropertyRow::ObjectNameOrClear("Goal target", "GoalTarget").In("Action"),
        PropertyRow::ObjectName("Target", "Target").In("Action"),
        PropertyRow::Bool("Save game", "SaveOnTrigger").In("Action"),
    };
};
