#pragma once
// How the level editor's Properties pane shows and edits one level-file key: the row's label and
// kind, the step of a spin row, the entries of an enumeration, the whole values the row accepts and
// the category it stands in. A keys header lists the rows of its keys beside their declaration, in
// the order the pane shows them; the game reads none of it.

#include "QelEngine/Common/PropertyInfo.h"

#include <cstdint>
#include <span>
#include <typeinfo>

enum class PropertyRowKind : uint8_t {
    Text,              // one line of text
    LongText,          // a text with a button that opens a dialog of several lines
    Bool,              // yes or no
    Float,             // a spin row of the step
    Int,               // a spin row of the step
    Enumeration,       // one of the choices, by its value
    ObjectName,        // the name of one of the level's objects, or any text
    ObjectNameOrClear, // the same, with "[clear]" after the names
    Order,             // a place in the progress chain: the free ones, or "Undefined" (0)
    SoundPreset,       // the name of a sound preset, or any text
    GoalText,          // the text part of a goal ("[icon]text"), as a long text
    GoalIcon,          // the icon part of a goal: one of the in-game screen's icons, or any text
    Color,
    Vector,
};

// An entry of an enumeration row; a hidden one is listed only while it is the current value.
struct PropertyRowChoice {
    const char* label;
    int32_t value;
    bool hidden = false;
};

// Reads and writes an enumeration key as its number, for the key's own type (EnumKeyAccessOf).
struct EnumKeyAccess {
    bool (*fits)(const Qel::PropertyInfo& key);
    int32_t (*get)(const Qel::PropertyInfo& key, const Qel::Object& object);
    void (*set)(const Qel::PropertyInfo& key, Qel::Object& object, int32_t value);
};

template <class E>
inline constexpr EnumKeyAccess EnumKeyAccessOf = {
    [](const Qel::PropertyInfo& key) { return key.GetType() == typeid(E); },
    [](const Qel::PropertyInfo& key, const Qel::Object& object) {
        return static_cast<int32_t>(static_cast<const Qel::TypedPropertyInfo<E>&>(key).GetValue(&object));
    },
    [](const Qel::PropertyInfo& key, Qel::Object& object, int32_t value) {
        static_cast<const Qel::TypedPropertyInfo<E>&>(key).SetValue(&object, static_cast<E>(value));
    },
};

struct PropertyRow {
    // The row's label, by which an edit and its undo record find the row again.
    const char* label;
    // The level-file key the row shows and edits.
    const char* key;
    PropertyRowKind kind;
    // Of a spin row (Float, Int).
    float step = 0.0f;
    // Of an enumeration row, with the access to its key.
    std::span<const PropertyRowChoice> choices = {};
    const EnumKeyAccess* enumAccess = nullptr;
    // Of a whole-number row with a refusal: the values it accepts; any other is refused with the
    // refusal's text as the reason.
    int32_t min = 0;
    int32_t max = 0;
    const char* refusal = nullptr;
    // The category the row stands in, after the object's own rows; null: the object's own.
    const char* category = nullptr;

    static constexpr PropertyRow Text(const char* label, const char* key)
    {
        return {label, key, PropertyRowKind::Text};
    }
    static constexpr PropertyRow LongText(const char* label, const char* key)
    {
        return {label, key, PropertyRowKind::LongText};
    }
    static constexpr PropertyRow Bool(const char* label, const char* key)
    {
        return {label, key, PropertyRowKind::Bool};
    }
    static constexpr PropertyRow Float(const char* label, const char* key, float step)
    {
        return {label, key, PropertyRowKind::Float, step};
    }
    static constexpr PropertyRow Int(const char* label, const char* key, int step)
    {
        return {label, key, PropertyRowKind::Int, static_cast<float>(step)};
    }
    // A key of the enumeration type E (with its fixed underlying type).
    template <class E>
    static constexpr PropertyRow Enumeration(const char* label, const char* key,
                                             std::span<const PropertyRowChoice> choices)
    {
        return {label, key, PropertyRowKind::Enumeration, 0.0f, choices, &EnumKeyAccessOf<E>};
    }
    static constexpr PropertyRow ObjectName(const char* label, const char* key)
    {
        return {label, key, PropertyRowKind::ObjectName};
    }
    static constexpr PropertyRow ObjectNameOrClear(const char* label, const char* key)
    {
        return {label, key, PropertyRowKind::ObjectNameOrClear};
    }
    static constexpr PropertyRow Order(const char* label, const char* key)
    {
        return {label, key, PropertyRowKind::Order};
    }
    static constexpr PropertyRow SoundPreset(const char* label, const char* key)
    {
        return {label, key, PropertyRowKind::SoundPreset};
    }
    static constexpr PropertyRow GoalText(const char* label, const char* key)
    {
        return {label, key, PropertyRowKind::GoalText};
    }
    static constexpr PropertyRow GoalIcon(const char* label, const char* key)
    {
        return {label, key, PropertyRowKind::GoalIcon};
    }
    static constexpr PropertyRow Color(const char* label, const char* key)
    {
        return {label, key, PropertyRowKind::Color};
    }
    static constexpr PropertyRow Vector(const char* label, const char* key)
    {
        return {label, key, PropertyRowKind::Vector};
    }

    // The row, accepting only the whole values from low to high.
    constexpr PropertyRow Limited(int32_t low, int32_t high, const char* reason) const
    {
        PropertyRow row = *this;
        row.min = low;
        row.max = high;
        row.refusal = reason;
        return row;
    }
    // The row, standing in the named category.
    constexpr PropertyRow In(const char* categoryName) const
    {
        PropertyRow row = *this;
        row.category = categoryName;
        return row;
    }
};
