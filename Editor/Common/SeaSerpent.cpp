/*
 * Builds the serpent's visual as a scene of separate pieces and lays them out in a straight line.
 * SetPartsCount decides which pieces exist, while the rotation and the radius only move, turn and
 * scale them through UpdateLayout. The layout goes by the order of the children, so head, parts
 * and tail must be added in that order.
 */
#include "Editor/Common/SeaSerpent.h"

#include "Editor/Common/ObjectVisuals.h"
#include "Editor/Common/PropertyRows.h"
#include "src/Common/Pixels.h"
#include "src/Common/PlaceableClasses.h"

#include "QelEngine/Common/Scene.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
// The gaps between the pieces at scale 1: head to first part, then part to part and to the tail.
constexpr float kHeadGap = 64.0f;
constexpr float kPartGap = 97.28f;
// The radius at which the pieces are drawn at scale 1; a radius of 0.385 halves both the pieces
// and their gaps, to 32 and 48.64.
constexpr float kReferenceRadius = 0.77f;
} // namespace

void SeaSerpent::Register()
{
    PropertyRows::Declare<SeaSerpent, SeaSerpentKeys>();
}

SeaSerpent::SeaSerpent()
    : RTTIClass(0.5f), m_rotation(SeaSerpentKeys::Rotation),
      m_partsCount(SeaSerpentKeys::PartsCount)
{
    auto* scene = new Qel::Scene();
    scene->SetHitTestMethod(Qel::HitTestMethod::Contents);
    SetVisual(scene);
    SetPartsCount(SeaSerpentKeys::PartsCount);
    SetReferenceRadius(kReferenceRadius);
    // Lays the pieces out again, since the layout made by SetPartsCount ran before the reference
    // radius was set.
    SetRadius(GetRadius());
}

void SeaSerpent::SetRotation(float value)
{
    m_rotation = value;
    UpdateLayout();
}

void SeaSerpent::SetPartsCount(int count)
{
    m_partsCount = count;
    Qel::Graphic* visual = GetVisual();
    const int shown = std::clamp(count, 0, MaxShownParts);
    // Only a change in the number shown rebuilds the pieces: going from 250 to 300 parts stores
    // the new count but leaves the visual at 200. The initial -1 lets the first build through even
    // for a count of 0.
    if (!visual || shown == m_builtParts)
        return;
    Qel::ActorCollection& pieces = visual->GetChildren();
    pieces.Clear();
    auto append = [&pieces](const char* actor) -> Qel::Graphic* {
        Qel::Graphic* piece = CloneSceneActor(ObjectVisuals::Characters, actor);
        if (piece)
            pieces.Add(piece);
        return piece;
    };
    append("SeaSerpent");
    for (int i = 0; i < shown; ++i)
        if (Qel::Graphic* part = append("SeaSerpentPart"))
            part->PlayFromFrame(0);
    append("SeaSerpentTail");
    UpdateLayout();
    m_builtParts = shown;
}

void SeaSerpent::SetRadius(float radius)
{
    Creature::SetRadius(radius);
    // Set after the base class has handled the radius, so that this scale is the one that stands.
    if (Qel::Graphic* visual = GetVisual())
        visual->SetScale(Pixels::SceneScale(1.0f));
    UpdateLayout();
}

void SeaSerpent::UpdateLayout()
{
    Qel::Graphic* visual = GetVisual();
    if (!visual)
        return;
    const float scale = GetRadius() / GetReferenceRadius();
    const float radians = m_rotation * std::numbers::pi_v<float> / 180.0f;
    // At a rotation of -90 this is (0, 1), so at scale 1 the pieces stand at y 0, 64, 161.28 and
    // so on.
    const Qel::Vector2 backward{-std::cos(radians), -std::sin(radians)};
    Qel::Vector2 point{0.0f, 0.0f};
    float gap = kHeadGap * scale;
    for (const auto& entry : visual->GetChildren()) {
        auto* piece = Qel::DynamicCast<Qel::Graphic>(entry.item);
        if (!piece)
            continue;
        piece->SetScale({scale, scale});
        piece->SetRotation(m_rotation + 180.0f);
        piece->SetPosition(point);
        point = {point.x + backward.x * gap, point.y + backward.y * gap};
        // The head's gap applies once; from the second piece on the spacing is that of the parts.
        gap = kPartGap * scale;
    }
}

QEL_REGISTER_CLASS(SeaSerpent);
PELAMIRA_PLACEABLE_CLASS(SeaSerpent, 310);
