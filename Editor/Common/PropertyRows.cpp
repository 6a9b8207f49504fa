/*
 * Keeps, for each class, a recorded list of steps that add, hide or show property rows, and
 * replays them to get the rows of an object. Of walks from the class up to its root, applies the
 * declarations from the root down, then groups the result by category. Find looks a label up in
 * that result. KeyOf turns a row into the object's key only when the types agree, and ValueOf
 * relies on that check before it reads the key.
 */
#include "Editor/Common/PropertyRows.h"

#include "Editor/Common/GameObject.h"

#include "QelEngine/Common/ClassInfo.h"
#include "QelEngine/Common/Color.h"
#include "QelEngine/Common/Vector2.h"

#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <typeinfo>

namespace {

// The declarations of every class that made one, by class.
std::map<const Qel::ClassInfo*, PropertyRows::Declaration>& Declarations()
{
    // Built on the first call, so a declaration made during static initialization finds the map
    // ready whatever the order of the source files.
    static std::map<const Qel::ClassInfo*, PropertyRows::Declaration> declarations;
    return declarations;
}

// The type of the key a row of the kind edits (enumerations aside).
const std::type_info& KeyTypeOf(PropertyRowKind kind)
{
    switch (kind) {
    case PropertyRowKind::Float:
        return typeid(float);
    case PropertyRowKind::Int:
    case PropertyRowKind::Order:
        return typeid(int);
    case PropertyRowKind::Bool:
        return typeid(bool);
    case PropertyRowKind::Color:
        return typeid(Qel::Color);
    case PropertyRowKind::Vector:
        return typeid(Qel::Vector2);
    case PropertyRowKind::Enumeration:
        // No key holds a void, so an enumeration would match nothing by type; KeyOf asks the row's
        // enumAccess instead.
        return typeid(void);
    case PropertyRowKind::Text:
    case PropertyRowKind::LongText:
    case PropertyRowKind::ObjectName:
    case PropertyRowKind::ObjectNameOrClear:
    case PropertyRowKind::SoundPreset:
    case PropertyRowKind::GoalText:
    case PropertyRowKind::GoalIcon:
        break;
    }
    // The text kinds share this type. Both goal kinds do too, as they edit two parts of one text
    // key.
    return typeid(std::string);
}

// The cast is unchecked: T must be the key's real type, which KeyOf has established for the
// callers here.
template <class T>
T Get(const Qel::PropertyInfo& key, const Qel::Object& object)
{
    return static_cast<const Qel::TypedPropertyInfo<T>&>(key).GetValue(&object);
}

} // namespace

PropertyRows::Declaration& PropertyRows::Declaration::Add(std::span<const PropertyRow> rows)
{
    // Only the span is kept, not the rows, so the array behind it must outlive the declaration.
    // The entries and the pointers Find returns also point into it.
    m_items.push_back({Step::Add, {}, rows});
    return *this;
}

PropertyRows::Declaration& PropertyRows::Declaration::AddBefore(std::string_view label,
                                                                std::span<const PropertyRow> rows)
{
    m_items.push_back({Step::AddBefore, std::string(label), rows});
    return *this;
}

PropertyRows::Declaration& PropertyRows::Declaration::Hide(std::string_view labelOrCategory)
{
    // One name serves for a label or a category; which of them it meets is settled when the step
    // is replayed.
    m_items.push_back({Step::Hide, std::string(labelOrCategory), {}});
    return *this;
}

PropertyRows::Declaration& PropertyRows::Declaration::Show(std::string_view labelOrCategory)
{
    m_items.push_back({Step::Show, std::string(labelOrCategory), {}});
    return *this;
}

void PropertyRows::Declaration::ApplyTo(std::vector<Entry>& entries) const
{
    // The steps run in the order they were declared, each on the list the earlier ones left, so
    // moving a step can change the result.
    for (const Item& item : m_items) {
        switch (item.step) {
        case Step::Add:
        case Step::AddBefore: {
            // Also the place for AddBefore when no entry has the label: the rows then go to the
            // end.
            auto at = entries.end();
            if (item.step == Step::AddBefore)
                at = std::find_if(entries.begin(), entries.end(),
                                  [&](const Entry& entry) { return entry.row->label == item.name; });
            // Gathered first and inserted as one block, which keeps their order: X and Y added
            // before B in A, B, C give A, X, Y, B, C.
            std::vector<Entry> added;
            for (const PropertyRow& row : item.rows)
                added.push_back({&row, true});
            entries.insert(at, added.begin(), added.end());
            break;
        }
        case Step::Hide:
        case Step::Show:
            // Touches only the entries present by now. Rows added by a later step, or by a derived
            // class, start shown even if their category was hidden before. A hidden entry stays in
            // the list with its flag cleared.
            for (Entry& entry : entries)
                if (entry.row->label == item.name || (entry.row->category && entry.row->category == item.name))
                    entry.shown = item.step == Step::Show;
            break;
        }
    }
}

PropertyRows::Declaration& PropertyRows::For(const Qel::ClassInfo& info)
{
    // Creates an empty declaration on first use. The reference stays good as other classes are
    // added, since a map does not move its elements.
    return Declarations()[&info];
}

std::vector<PropertyRows::Entry> PropertyRows::Of(const Qel::ClassInfo& info)
{
    // Collected from the class up to its root and walked backwards below, so that a derived class
    // can hide, show or insert before the rows of its bases.
    std::vector<const Qel::ClassInfo*> chain;
    for (const Qel::ClassInfo* at = &info; at; at = at->GetBase())
        chain.push_back(at);
    std::vector<Entry> entries;
    const auto& declarations = Declarations();
    for (auto at = chain.rbegin(); at != chain.rend(); ++at)
        if (const auto declaration = declarations.find(*at); declaration != declarations.end())
            declaration->second.ApplyTo(entries);
    // The object's own category first, then each other one in the order it first appears.
    std::vector<std::string_view> categories{std::string_view()};
    // A row without a category is skipped here, as the empty name already heads the list.
    for (const Entry& entry : entries)
        if (entry.row->category &&
            std::find(categories.begin(), categories.end(), entry.row->category) == categories.end())
            categories.push_back(entry.row->category);
    std::vector<Entry> ordered;
    ordered.reserve(entries.size());
    // One pass for each category keeps the entries' order within it: rows with categories P, none,
    // Q, P come out as none, P, P, Q.
    for (const std::string_view category : categories)
        for (const Entry& entry : entries)
            if (std::string_view(entry.row->category ? entry.row->category : "") == category)
                ordered.push_back(entry);
    return ordered;
}

const PropertyRow* PropertyRows::Find(const Qel::ClassInfo& info, std::string_view label)
{
    // Hidden rows are found as well. Where a label occurs twice, the first in the grouped order
    // wins. The pointer outlives this temporary list because it leads to the declared row.
    for (const Entry& entry : Of(info))
        if (entry.row->label == label)
            return entry.row;
    return nullptr;
}

const Qel::PropertyInfo* PropertyRows::KeyOf(const Qel::Object& object, const PropertyRow& row)
{
    const Qel::PropertyInfo* key = object.GetClassInfo()->FindProperty(row.key, true);
    if (!key)
        return nullptr;
    // The row's own accessor decides whether the key fits, and a row without one has no key.
    // ValueOf can therefore use enumAccess without testing it.
    if (row.kind == PropertyRowKind::Enumeration)
        return row.enumAccess && row.enumAccess->fits(*key) ? key : nullptr;
    return key->GetType() == KeyTypeOf(row.kind) ? key : nullptr;
}

PropertyValue PropertyRows::ValueOf(const Qel::Object& object, const PropertyRow& row)
{
    const Qel::PropertyInfo* key = KeyOf(object, row);
    // An object without a fitting key gives a default PropertyValue rather than an error.
    if (!key)
        return {};
    switch (row.kind) {
    case PropertyRowKind::Float:
        // Floats are widened to double and whole numbers to int64_t, the forms PropertyApplier
        // reads back as numbers.
        return double(Get<float>(*key, object));
    case PropertyRowKind::Int:
    case PropertyRowKind::Order:
        return int64_t(Get<int>(*key, object));
    case PropertyRowKind::Enumeration:
        return int64_t(row.enumAccess->get(*key, object));
    case PropertyRowKind::Bool:
        return Get<bool>(*key, object);
    case PropertyRowKind::Color:
        return Get<Qel::Color>(*key, object);
    case PropertyRowKind::Vector:
        return Get<Qel::Vector2>(*key, object);
    case PropertyRowKind::GoalText:
    case PropertyRowKind::GoalIcon: {
        // The two parts are split by the object itself, so they are read through GameObject and
        // not straight from the key.
        const auto* gameObject = Qel::DynamicCast<const GameObject>(&object);
        if (!gameObject)
            return {};
        std::string text;
        std::string icon;
        gameObject->GetGoal(text, icon);
        return row.kind == PropertyRowKind::GoalText ? text : icon;
    }
    case PropertyRowKind::Text:
    case PropertyRowKind::LongText:
    case PropertyRowKind::ObjectName:
    case PropertyRowKind::ObjectNameOrClear:
    case PropertyRowKind::SoundPreset:
        break;
    }
    // Reached by the plain text kinds only; KeyOf has already checked that their key holds a
    // std::string.
    return Get<std::string>(*key, object);
}
