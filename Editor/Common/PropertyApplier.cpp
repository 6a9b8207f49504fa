#include "Editor/Common/PropertyApplier.h"

#include "Editor/Common/GameObject.h"
#include "Editor/Common/PropertyRows.h"
#include "Editor/Common/TextEscaping.h"

#include "src/Common/Debris.h"
#include "src/Common/GradientCircle.h"
#include "src/Common/Layer.h"
#include "src/Common/ObjectKeys/KeyLimits.h"
#include "src/Common/OcclusionCircle.h"
#include "src/Common/Pixels.h"

#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/Image.h"
#include "QelEngine/Common/StringUtils.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>

namespace {

std::string Refusal(const std::string& label, const std::string& value, const char* why)
{
    return PropertyApplier::Refusal(label, value, why);
}

std::string NumberText(double number)
{
    return Qel::Sprintf("%g", number);
}

std::optional<double> Number(const PropertyValue& value)
{
    if (const double* number = std::get_if<double>(&value))
        return *number;
    if (const int64_t* number = std::get_if<int64_t>(&value))
        return double(*number);
    return std::nullopt;
}

std::pair<float, float> PairComponents(const Qel::Vector2& vector) { return {vector.x, vector.y}; }
std::pair<float, float> PairComponents(const Range& range) { return {range.min, range.max}; }

// The value as an argument of type A; nothing when the value is of another kind (the label then
// changes nothing) or when it is refused (the reason is then set).
template <class A>
std::optional<A> Read(const std::string& label, const PropertyValue& value, std::string& refusal)
{
    if constexpr (std::is_same_v<A, float>) {
        const std::optional<double> number = Number(value);
        if (!number)
            return std::nullopt;
        if (!std::isfinite(*number)) {
            refusal = Refusal(label, NumberText(*number), "not a finite number");
            return std::nullopt;
        }
        if (std::fabs(*number) > double(std::numeric_limits<float>::max())) {
            refusal = Refusal(label, NumberText(*number), "beyond the float range");
            return std::nullopt;
        }
        return float(*number);
    } else if constexpr (std::is_same_v<A, int>) {
        int64_t whole = 0;
        if (const int64_t* integer = std::get_if<int64_t>(&value))
            whole = *integer;
        else if (const double* number = std::get_if<double>(&value); number && std::isfinite(*number) &&
                                                                      std::fabs(*number) < 1e18)
            whole = int64_t(*number);
        else
            return std::nullopt;
        if (whole < std::numeric_limits<int32_t>::min() || whole > std::numeric_limits<int32_t>::max()) {
            refusal = Refusal(label, std::to_string(whole), "beyond the integer range");
            return std::nullopt;
        }
        return int32_t(whole);
    } else if constexpr (std::is_same_v<A, bool>) {
        if (const bool* flag = std::get_if<bool>(&value))
            return *flag;
        return std::nullopt;
    } else if constexpr (std::is_same_v<A, std::string>) {
        if (const std::string* text = std::get_if<std::string>(&value))
            return UnescapeNewlines(*text);
        return std::nullopt;
    } else if constexpr (std::is_same_v<A, Qel::Vector2> || std::is_same_v<A, Range>) {
        // Refused as a float row refuses its number: the file could not hold it.
        const A* pair = std::get_if<A>(&value);
        if (!pair)
            return std::nullopt;
        const auto [first, second] = PairComponents(*pair);
        if (!std::isfinite(first) || !std::isfinite(second)) {
            refusal = Refusal(label, NumberText(first) + "; " + NumberText(second), "not a finite number");
            return std::nullopt;
        }
        return *pair;
    } else {
        if (const A* held = std::get_if<A>(&value))
            return *held;
        return std::nullopt;
    }
}

template <class Setter> struct SetterTraits;
template <class C, class A> struct SetterTraits<void (C::*)(A)> {
    using Class = C;
    using Arg = std::remove_cvref_t<A>;
};

using Handler = std::string (*)(Qel::Object& object, const std::string& label, const PropertyValue& value);

// Reads the value as the setter's argument and passes it on.
template <auto Setter>
std::string Store(Qel::Object& object, const std::string& label, const PropertyValue& value)
{
    using Traits = SetterTraits<decltype(Setter)>;
    std::string refusal;
    if (auto argument = Read<typename Traits::Arg>(label, value, refusal))
        (static_cast<typename Traits::Class&>(object).*Setter)(*argument);
    return refusal;
}

// Game objects: the rows of their keys -------------------------------------------------------

// How a value reads in a refusal: a float with the digits that tell it from its neighbours.
std::string Shown(float number) { return ShownFloat(number); }
std::string Shown(int32_t number) { return std::to_string(number); }
std::string Shown(const Qel::Vector2& vector) { return Shown(vector.x) + "; " + Shown(vector.y); }
std::string Shown(const std::string& text) { return Qel::Sprintf("a text of %zu bytes", text.size()); }

// The reason the key refuses the value it would hold, its limits being what they are; an empty
// text when it takes it. A key the level file holds within limits takes nothing beyond them from
// the pane either, so that what the pane shows is what is saved, read back, redone and pasted.
template <LimitableKeyType T>
std::string LimitsRefusal(const Qel::PropertyInfo& key, const std::string& label, const T& held, const std::string& shown,
                          const std::string& why = {})
{
    if (const auto* limited = dynamic_cast<const LimitedKey<T>*>(&key); limited && !limited->GetLimits().Holds(held))
        return Refusal(label, shown, (why + limited->GetLimits().Outside()).c_str());
    return {};
}

// Writes the value through the row's key, or tells why the key refuses it; nothing when the
// object has no such key of type T.
template <class T>
std::string StoreKey(Qel::Object& object, const PropertyRow& row, const std::string& label, const T& value)
{
    const auto* key = dynamic_cast<const Qel::TypedPropertyInfo<T>*>(PropertyRows::KeyOf(object, row));
    if (!key)
        return {};
    if constexpr (LimitableKeyType<T>) {
        if (std::string refusal = LimitsRefusal(*key, label, value, Shown(value)); !refusal.empty())
            return refusal;
    }
    key->SetValue(&object, value);
    return {};
}

// Reads the value as T and writes it through the key.
template <class T>
std::string StoreRow(Qel::Object& object, const PropertyRow& row, const std::string& label, const PropertyValue& value)
{
    std::string refusal;
    if (const std::optional<T> read = Read<T>(label, value, refusal))
        return StoreKey(object, row, label, *read);
    return refusal;
}

// A whole number the row accepts, or the reason it does not.
std::string StoreWholeRow(Qel::Object& object, const PropertyRow& row, const std::string& label,
                          const PropertyValue& value)
{
    std::string refusal;
    const std::optional<int> number = Read<int>(label, value, refusal);
    if (!number)
        return refusal;
    if (row.refusal && (*number < row.min || *number > row.max))
        return Refusal(label, std::to_string(*number), row.refusal);
    if (row.kind == PropertyRowKind::Int) {
        return StoreKey(object, row, label, *number);
    } else if (const Qel::PropertyInfo* key = PropertyRows::KeyOf(object, row)) {
        row.enumAccess->set(*key, object, *number);
    }
    return {};
}

// The leading decimal number of the text, as atoi reads it: "Undefined" is 0. A number an Order
// cannot hold is refused rather than cut to another one.
std::string StoreOrderRow(Qel::Object& object, const PropertyRow& row, const std::string& label,
                          const PropertyValue& value)
{
    std::string refusal;
    const std::optional<std::string> text = Read<std::string>(label, value, refusal);
    if (!text)
        return refusal;
    errno = 0;
    const long long number = std::strtoll(text->c_str(), nullptr, 10);
    if (errno == ERANGE || number < std::numeric_limits<int32_t>::min() ||
        number > std::numeric_limits<int32_t>::max())
        return Refusal(label, *text, "beyond the integer range");
    return StoreKey(object, row, label, int32_t(number));
}

// Replaces one part of the goal and keeps the other.
std::string StoreGoalPart(Qel::Object& object, const PropertyRow& row, const std::string& label,
                          const PropertyValue& value)
{
    const bool isIcon = row.kind == PropertyRowKind::GoalIcon;
    std::string refusal;
    const std::optional<std::string> part = Read<std::string>(label, value, refusal);
    if (!part)
        return refusal;
    if (isIcon && part->find(']') != std::string::npos)
        return Refusal(label, "\"" + *part + "\"", "a goal icon has no \"]\" in its name");
    auto* gameObject = Qel::DynamicCast<GameObject>(&object);
    if (!gameObject)
        return {};
    std::string text;
    std::string icon;
    gameObject->GetGoal(text, icon);
    (isIcon ? icon : text) = *part;
    // The key holds both parts: their sum is what its limits bound.
    const std::string before = gameObject->GetGoal();
    gameObject->SetGoal(text, icon);
    if (const Qel::PropertyInfo* key = PropertyRows::KeyOf(object, row)) {
        const std::string& goal = gameObject->GetGoal();
        std::string refusal =
            LimitsRefusal(*key, label, goal, Shown(*part), goal == *part ? "" : "with the rest of the goal, ");
        if (!refusal.empty()) {
            gameObject->SetGoal(before);
            return refusal;
        }
    }
    return {};
}

std::string StoreRowValue(Qel::Object& object, const PropertyRow& row, const std::string& label,
                          const PropertyValue& value)
{
    switch (row.kind) {
    case PropertyRowKind::Float:
        return StoreRow<float>(object, row, label, value);
    case PropertyRowKind::Int:
    case PropertyRowKind::Enumeration:
        return StoreWholeRow(object, row, label, value);
    case PropertyRowKind::Order:
        return StoreOrderRow(object, row, label, value);
    case PropertyRowKind::Bool:
        return StoreRow<bool>(object, row, label, value);
    case PropertyRowKind::Color:
        return StoreRow<Qel::Color>(object, row, label, value);
    case PropertyRowKind::Vector:
        return StoreRow<Qel::Vector2>(object, row, label, value);
    case PropertyRowKind::GoalText:
    case PropertyRowKind::GoalIcon:
        return StoreGoalPart(object, row, label, value);
    case PropertyRowKind::Text:
    case PropertyRowKind::LongText:
    case PropertyRowKind::ObjectName:
    case PropertyRowKind::ObjectNameOrClear:
    case PropertyRowKind::SoundPreset:
        break;
    }
    return StoreRow<std::string>(object, row, label, value);
}

// Layers --------------------------------------------------------------------------------------

std::string StoreSpeedFactor(Qel::Object& object, const std::string& label, const PropertyValue& value)
{
    auto& layer = static_cast<Layer&>(object);
    return layer.IsMain() ? std::string() : Store<&Layer::SetSpeedFactor>(object, label, value);
}

std::string StoreGlobalScale(Qel::Object& object, const std::string& label, const PropertyValue& value)
{
    auto& layer = static_cast<Layer&>(object);
    std::string refusal;
    const std::optional<float> scale = Read<float>(label, value, refusal);
    if (scale && !layer.IsMain())
        layer.SetGlobalScale(std::max(*scale, 0.1f));
    return refusal;
}

std::string StoreTileLayerSize(Qel::Object& object, const std::string& label, const PropertyValue& value)
{
    std::string refusal;
    if (const std::optional<Qel::IntAabb2> cells = Read<Qel::IntAabb2>(label, value, refusal))
        return static_cast<Layer&>(object).SetTileLayerRect(*cells);
    return refusal;
}

std::string StoreTileSize(Qel::Object& object, const std::string& label, const PropertyValue& value)
{
    std::string refusal;
    if (const std::optional<float> size = Read<float>(label, value, refusal))
        return static_cast<Layer&>(object).SetTileSize(Pixels::ToGameUnits(*size));
    return refusal;
}

// Level graphics --------------------------------------------------------------------------------

// The pane shows a graphic's scale against its pixels: 1 draws a picture at its own size.
std::string StoreGraphicScale(Qel::Object& object, const std::string& label, const PropertyValue& value)
{
    std::string refusal;
    if (const std::optional<Qel::Vector2> scale = Read<Qel::Vector2>(label, value, refusal))
        static_cast<Qel::Graphic&>(object).SetScale(Pixels::ToGameUnits(*scale));
    return refusal;
}

template <auto Setter>
std::string StoreDebris(Qel::Object& object, const std::string& label, const PropertyValue& value)
{
    Debris* debris = static_cast<Layer&>(object).GetDebris();
    return debris ? Store<Setter>(*debris, label, value) : std::string();
}

std::string StoreDebrisCount(Qel::Object& object, const std::string& label, const PropertyValue& value)
{
    std::string refusal;
    const std::optional<int> count = Read<int>(label, value, refusal);
    if (count && (*count < 0 || *count > Debris::kMaxCount))
        return Refusal(label, std::to_string(*count),
                       Qel::Sprintf("a layer has 0 to %d debris particles", int(Debris::kMaxCount)).c_str());
    Debris* debris = static_cast<Layer&>(object).GetDebris();
    if (count && debris)
        debris->SetCount(*count);
    return refusal;
}

// A path is stored as it is: its backslashes are folder separators.
std::string StoreDebrisImage(Qel::Object& object, const std::string& /*label*/, const PropertyValue& value)
{
    Debris* debris = static_cast<Layer&>(object).GetDebris();
    if (const std::string* path = std::get_if<std::string>(&value); path && debris)
        debris->SetTexturePath(*path);
    return {};
}

// The rows of layers and level graphics, in the order they are tried ---------------------------

template <class C>
bool Is(const Qel::Object& object)
{
    return Qel::DynamicCast<const C>(&object) != nullptr;
}

struct Row {
    bool (*is)(const Qel::Object& object);
    const char* label;
    Handler apply;
};

const Row rows[] = {
    // Layers. The name goes through the same conversion as every shown text.
    {Is<Layer>, "Name", Store<&Layer::SetName>},
    {Is<Layer>, "Speed factor", StoreSpeedFactor},
    {Is<Layer>, "Global scale", StoreGlobalScale},
    {Is<Layer>, "Tile layer size", StoreTileLayerSize},
    {Is<Layer>, "Tile size", StoreTileSize},
    {Is<Layer>, "Color", Store<&Layer::SetColor>},
    {Is<Layer>, "Objects color", Store<&Layer::SetObjectsColor>},
    {Is<Layer>, "Count", StoreDebrisCount},
    {Is<Layer>, "Image", StoreDebrisImage},
    {Is<Layer>, "Speed", StoreDebris<&Debris::SetSpeed>},
    {Is<Layer>, "Scale", StoreDebris<&Debris::SetScale>},
    {Is<Layer>, "Spin", StoreDebris<&Debris::SetSpin>},
    {Is<Layer>, "Alpha", StoreDebris<&Debris::SetAlpha>},

    // Level graphics: the circles' own rows first, then those of any graphic, then an image's size.
    {Is<GradientCircle>, "Radius", Store<&GradientCircle::SetRadiusInWorldUnits>},
    {Is<GradientCircle>, "Inner color", Store<&GradientCircle::SetInnerColor>},
    {Is<GradientCircle>, "Outer color", Store<&GradientCircle::SetOuterColor>},
    {Is<OcclusionCircle>, "Radius", Store<&OcclusionCircle::SetRadius>},
    {Is<OcclusionCircle>, "OcclusionRadius", Store<&OcclusionCircle::SetOcclusionRadius>},
    {Is<OcclusionCircle>, "Ignore layers", Store<&OcclusionCircle::SetIgnoreLayers>},
    {Is<Qel::Graphic>, "Color", Store<&Qel::Graphic::SetColor>},
    {Is<Qel::Graphic>, "Rotation", Store<&Qel::Graphic::SetRotation>},
    {Is<Qel::Graphic>, "Scale", StoreGraphicScale},
    {Is<Qel::Image>, "Size", Store<&Qel::Graphic::SetSize>},
};

} // namespace

std::string PropertyApplier::Apply(Qel::Object* object, const std::string& label, const PropertyValue& value)
{
    if (!object)
        return {};
    if (const PropertyRow* row = PropertyRows::Find(*object->GetClassInfo(), label))
        return StoreRowValue(*object, *row, label, value);
    for (const Row& row : rows)
        if (row.label == label && row.is(*object))
            return row.apply(*object, label, value);
    return {};
}

std::string PropertyApplier::Refusal(const std::string& label, const std::string& value, const std::string& why)
{
    return "Can't set \"" + label + "\" to " + value + ": " + why;
}
