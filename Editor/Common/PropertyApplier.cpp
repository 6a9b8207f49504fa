#include "Editor/Common/PropertyApplier.h"

#include "Editor/Common/AreaTrigger.h"
#include "Editor/Common/BossDrUrchin.h"
#include "Editor/Common/BossScout.h"
#include "Editor/Common/BossSwimmer.h"
#include "Editor/Common/Bubble.h"
#include "Editor/Common/Catcher.h"
#include "Editor/Common/Coin.h"
#include "Editor/Common/Creature.h"
#include "Editor/Common/Crusher.h"
#include "Editor/Common/DragonFish.h"
#include "Editor/Common/ElectricEel.h"
#include "Editor/Common/FishSchool.h"
#include "Editor/Common/FriendsHouse.h"
#include "Editor/Common/Geyser.h"
#include "Editor/Common/Hive.h"
#include "Editor/Common/Jellyfish.h"
#include "Editor/Common/Light.h"
#include "Editor/Common/LostLure.h"
#include "Editor/Common/PathVertex.h"
#include "Editor/Common/ProgressChainElement.h"
#include "Editor/Common/SeaHog.h"
#include "Editor/Common/SeaSerpent.h"
#include "Editor/Common/Tentacle.h"
#include "Editor/Common/TextEscaping.h"
#include "Editor/Common/ToxicJunk.h"

#include "src/Common/Debris.h"
#include "src/Common/GradientCircle.h"
#include "src/Common/Layer.h"
#include "src/Common/OcclusionCircle.h"
#include "src/Common/Pixels.h"

#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/Image.h"
#include "QelEngine/Common/StringUtils.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <span>
#include <type_traits>

namespace {

std::string Refusal(const std::string& label, const std::string& value, const char* why)
{
    return "Can't set \"" + label + "\" to " + value + ": " + why;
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
    } else if constexpr (std::is_same_v<A, int> || std::is_enum_v<A>) {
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
        return A(int32_t(whole));
    } else if constexpr (std::is_same_v<A, bool>) {
        if (const bool* flag = std::get_if<bool>(&value))
            return *flag;
        return std::nullopt;
    } else if constexpr (std::is_same_v<A, std::string>) {
        if (const std::string* text = std::get_if<std::string>(&value))
            return UnescapeNewlines(*text);
        return std::nullopt;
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

// Replaces one part of the goal and keeps the other.
template <bool Icon>
std::string StoreGoalPart(Qel::Object& object, const std::string& label, const PropertyValue& value)
{
    std::string refusal;
    const std::optional<std::string> part = Read<std::string>(label, value, refusal);
    if (!part)
        return refusal;
    if (Icon && part->find(']') != std::string::npos)
        return Refusal(label, "\"" + *part + "\"", "a goal icon has no \"]\" in its name");
    auto& gameObject = static_cast<GameObject&>(object);
    std::string text;
    std::string icon;
    gameObject.GetGoal(text, icon);
    (Icon ? icon : text) = *part;
    gameObject.SetGoal(text, icon);
    return {};
}

std::string StoreOrder(Qel::Object& object, const std::string& label, const PropertyValue& value)
{
    std::string refusal;
    if (const std::optional<std::string> text = Read<std::string>(label, value, refusal))
        static_cast<ProgressChainElement&>(object).SetOrder(std::atoi(text->c_str()));
    return refusal;
}

std::string StoreCoinSize(Qel::Object& object, const std::string& label, const PropertyValue& value)
{
    std::string refusal;
    const std::optional<int> size = Read<int>(label, value, refusal);
    if (size && (*size < 0 || *size > 2))
        return Refusal(label, std::to_string(*size), "a coin size is 0, 1 or 2");
    if (size)
        static_cast<Coin&>(object).SetSize(CoinSize(*size));
    return refusal;
}

std::string StorePartsCount(Qel::Object& object, const std::string& label, const PropertyValue& value)
{
    std::string refusal;
    const std::optional<int> count = Read<int>(label, value, refusal);
    if (count && (*count < 0 || *count > PropertyApplier::MaxSerpentParts))
        return Refusal(label, std::to_string(*count),
                       Qel::Sprintf("a sea serpent has 0 to %d parts", PropertyApplier::MaxSerpentParts).c_str());
    if (count)
        static_cast<SeaSerpent&>(object).SetPartsCount(*count);
    return refusal;
}

std::string StoreGeyserDirection(Qel::Object& object, const std::string& label, const PropertyValue& value)
{
    auto& geyser = static_cast<Geyser&>(object);
    std::string refusal = Store<&Geyser::SetDirection>(object, label, value);
    if (refusal.empty() && geyser.GetVisual())
        geyser.GetVisual()->SetRotation(geyser.GetDirection() - 90.0f);
    return refusal;
}

std::string StoreTentacleRotation(Qel::Object& object, const std::string& label, const PropertyValue& value)
{
    auto& tentacle = static_cast<Tentacle&>(object);
    std::string refusal = Store<&Tentacle::SetRotation>(object, label, value);
    if (refusal.empty() && tentacle.GetVisual())
        tentacle.GetVisual()->SetRotation(tentacle.GetRotation());
    return refusal;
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

// The rows of every class, in the order they are tried -----------------------------------------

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
    // Game objects.
    {Is<GameObject>, "Position", Store<&GameObject::SetPosition>},
    {Is<GameObject>, "Name", Store<&GameObject::SetName>},
    {Is<GameObject>, "Goal", StoreGoalPart<false>},
    {Is<GameObject>, "Goal icon", StoreGoalPart<true>},
    {Is<GameObject>, "Goal target", Store<&GameObject::SetGoalTarget>},
    {Is<GameObject>, "Target", Store<&GameObject::SetTarget>},
    {Is<GameObject>, "Save game", Store<&GameObject::SetSaveOnTrigger>},
    {Is<Creature>, "Radius", Store<&Creature::SetRadius>},
    {Is<Creature>, "Speed", Store<&Creature::SetSpeed>},
    {Is<Creature>, "Instant kill", Store<&Creature::SetInstantKill>},
    {Is<FriendsHouse>, "Friends count", Store<&FriendsHouse::SetCount>},
    {Is<FriendsHouse>, "Take all friends", Store<&FriendsHouse::SetTakeAllFriends>},
    {Is<FriendsHouse>, "Bubble wall", Store<&FriendsHouse::SetBubbleWallName>},
    {Is<ProgressChainElement>, "Order", StoreOrder},
    {Is<Light>, "Color", Store<&Light::SetColor>},
    {Is<Light>, "Radius", Store<&Light::SetRadius>},
    {Is<Light>, "Enabled", Store<&Light::SetEnabled>},
    {Is<Light>, "Turn On/Off time", Store<&Light::SetEnableTime>},
    {Is<AreaTrigger>, "Size", Store<&AreaTrigger::SetSize>},
    {Is<AreaTrigger>, "Secret Area score", Store<&AreaTrigger::SetSecretAreaScore>},
    {Is<AreaTrigger>, "Enabled", Store<&AreaTrigger::SetEnabled>},
    {Is<Catcher>, "Max friends", Store<&Catcher::SetMaxFriends>},
    {Is<Bubble>, "Max friends", Store<&Bubble::SetMaxFriends>},
    {Is<DragonFish>, "Max friends", Store<&DragonFish::SetMaxFriends>},
    {Is<DragonFish>, "Path vertex", Store<&DragonFish::SetPathVertex>},
    {Is<Crusher>, "Visual", Store<&Crusher::SetVisualKind>},
    {Is<Crusher>, "Enabled", Store<&Crusher::SetEnabled>},
    {Is<Crusher>, "Horizontal", Store<&Crusher::SetHorizontal>},
    {Is<Crusher>, "Initially closed", Store<&Crusher::SetInitiallyClosed>},
    {Is<Crusher>, "Distance", Store<&Crusher::SetDistance>},
    {Is<Crusher>, "Initial delay", Store<&Crusher::SetInitialDelay>},
    {Is<Crusher>, "Forward delay", Store<&Crusher::SetForwardDelay>},
    {Is<Crusher>, "Back delay", Store<&Crusher::SetBackDelay>},
    {Is<Crusher>, "Forward speed", Store<&Crusher::SetForwardSpeed>},
    {Is<Crusher>, "Backward speed", Store<&Crusher::SetBackwardSpeed>},
    {Is<Crusher>, "Sound preset", Store<&Crusher::SetSoundPreset>},
    {Is<Geyser>, "Enabled", Store<&Geyser::SetEnabled>},
    {Is<Geyser>, "Direction", StoreGeyserDirection},
    {Is<Geyser>, "Initial delay", Store<&Geyser::SetInitialDelay>},
    {Is<Geyser>, "Idle time", Store<&Geyser::SetIdleTime>},
    {Is<Geyser>, "Eruption time", Store<&Geyser::SetEruptionTime>},
    {Is<Tentacle>, "Scale", Store<&Tentacle::SetScale>},
    {Is<Tentacle>, "Rotation", StoreTentacleRotation},
    {Is<Tentacle>, "Amplitude", Store<&Tentacle::SetAmplitude>},
    {Is<ElectricEel>, "Rotation", Store<&ElectricEel::SetRotation>},
    {Is<ElectricEel>, "Speed", Store<&ElectricEel::SetSpeed>},
    {Is<ElectricEel>, "Scale", Store<&ElectricEel::SetScale>},
    {Is<SeaSerpent>, "Rotation", Store<&SeaSerpent::SetRotation>},
    {Is<SeaSerpent>, "Parts count", StorePartsCount},
    {Is<Jellyfish>, "Scale", Store<&Jellyfish::SetScale>},
    {Is<Jellyfish>, "UpSpeed", Store<&Jellyfish::SetUpSpeed>},
    {Is<Jellyfish>, "DownSpeed", Store<&Jellyfish::SetDownSpeed>},
    {Is<Jellyfish>, "Distance", Store<&Jellyfish::SetDistance>},
    {Is<Jellyfish>, "AnimationSpeed", Store<&Jellyfish::SetAnimationSpeed>},
    {Is<Jellyfish>, "InitialDelay", Store<&Jellyfish::SetInitialDelay>},
    {Is<SeaHog>, "Attack distance", Store<&SeaHog::SetAttackDistance>},
    {Is<SeaHog>, "Attack velocity", Store<&SeaHog::SetAttackVelocity>},
    {Is<SeaHog>, "Return velocity", Store<&SeaHog::SetReturnVelocity>},
    {Is<SeaHog>, "Rotation", Store<&SeaHog::SetRotation>},
    {Is<Coin>, "Size", StoreCoinSize},
    {Is<Coin>, "Ignored by swimmer", Store<&Coin::SetIgnoredBySwimmer>},
    {Is<PathVertex>, "Next vertex", Store<&PathVertex::SetNextVertexName>},
    {Is<BossSwimmer>, "Path vertex", Store<&BossSwimmer::SetPathVertex>},
    {Is<BossScout>, "Final", Store<&BossScout::SetFinal>},
    {Is<BossDrUrchin>, "Weaken message", Store<&BossDrUrchin::SetWeakenMessage>},
    {Is<BossDrUrchin>, "Vulnerable message", Store<&BossDrUrchin::SetVulnerableMessage>},
    {Is<FishSchool>, "Count", Store<&FishSchool::SetCount>},
    {Is<FishSchool>, "Visual", Store<&FishSchool::SetVisualKind>},
    {Is<ToxicJunk>, "Rotation", Store<&ToxicJunk::SetRotation>},
    {Is<ToxicJunk>, "Scale", Store<&ToxicJunk::SetScale>},
    {Is<ToxicJunk>, "Visual", Store<&ToxicJunk::SetVisualKind>},
    {Is<LostLure>, "Scale", Store<&LostLure::SetScale>},
    {Is<Hive>, "Health", Store<&Hive::SetHealth>},
    {Is<Hive>, "Spawn description", Store<&Hive::SetSpawnDescription>},
    {Is<Hive>, "Reload time", Store<&Hive::SetReloadTime>},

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
    for (const Row& row : rows)
        if (row.label == label && row.is(*object))
            return row.apply(*object, label, value);
    return {};
}
