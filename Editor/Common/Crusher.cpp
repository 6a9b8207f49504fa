/*
 * Picks a crusher's visual by kind and turns it to the direction of its movement. SetVisualKind
 * swaps the visual, and it and the setters for orientation and distance end in UpdateLayout, which
 * limits the distance and sets the rotation. The sign of the distance chooses between the two
 * directions along the axis.
 */
#include "Editor/Common/Crusher.h"

#include "Editor/Common/ObjectVisuals.h"
#include "Editor/Common/PropertyRows.h"

#include "QelEngine/Common/Image.h"
#include "QelEngine/Common/StringUtils.h"

#include <algorithm>

namespace {
constexpr int32_t kNewCrusherVisual = 2;
constexpr int32_t kLastKind = 13;
constexpr float kHammerReach = 1.5f;
constexpr float kLongBarbReach = 1.65625f;

// How far the kind's actor may move, or 0 when the distance is not its business.
float ReachOfKind(int32_t kind)
{
    switch (kind) {
    case 2:
    case 3: return kHammerReach;
    case 12:
    case 13: return kLongBarbReach;
    default: return 0.0f;
    }
}

// A new copy of the kind's actor; null for a kind that has none.
Qel::Graphic* VisualOfKind(int32_t kind)
{
    const char* file = ObjectVisuals::Items;
    switch (kind) {
    case 0: {
        // Without loaded visuals, kind 0 shows a placeholder instead of an image centred on its
        // pivot.
        if (!ObjectVisuals::Current())
            return ObjectVisuals::CreatePlaceholder();
        auto* image = new Qel::Image();
        image->SetPivot({0.5f, 0.5f});
        return image;
    }
    case 1: return CloneSceneActor(file, "Crusher");
    case 2: return CloneSceneActor(file, "HammerFish");
    case 3: {
        Qel::Graphic* visual = CloneSceneActor(file, "CoralBarb");
        if (Qel::Actor* barb = visual ? visual->FindChild("CoralBarb", false) : nullptr)
            barb->PlayFromFrame(0);
        return visual;
    }
    case 12: return CloneSceneActor(file, "CoralBarb04");
    case 13: return CloneSceneActor(file, "CoralBarb03");
    default:
        // Kinds 4 to 11 map to "Crystal01" to "Crystal08"; the fixed zero in the name works
        // because the number stays a single digit.
        if (kind >= 4 && kind <= 11)
            return CloneSceneActor(file, Qel::Sprintf("Crystal0%d", kind - 3));
        return nullptr;
    }
}
} // namespace

void Crusher::Register()
{
    PropertyRows::Declare<Crusher, CrusherKeys>();
}

Crusher::Crusher()
    : m_visualKind(CrusherKeys::Visual), m_enabled(CrusherKeys::Enabled), m_horizontal(CrusherKeys::Horizontal),
      m_initiallyClosed(CrusherKeys::InitiallyClosed), m_distance(CrusherKeys::Distance),
      m_initialDelay(CrusherKeys::InitialDelay), m_forwardDelay(CrusherKeys::ForwardDelay),
      m_backDelay(CrusherKeys::BackDelay), m_forwardSpeed(CrusherKeys::ForwardSpeed),
      m_backwardSpeed(CrusherKeys::BackwardSpeed), m_soundPreset(CrusherKeys::SoundPreset)
{
    SetVisualKind(m_visualKind);
}

void Crusher::InitNewObject()
{
    // A newly made object gets kind 2 in place of the key's default that the constructor applied.
    SetVisualKind(CrusherVisual{kNewCrusherVisual});
}

void Crusher::SetVisualKind(CrusherVisual value)
{
    m_visualKind = value;
    const int32_t kind = static_cast<int32_t>(value);
    // A kind outside 0 to 13 is stored, but the previous visual stays.
    if (kind >= 0 && kind <= kLastKind)
        SetVisual(VisualOfKind(kind));
    // Needed after every swap, because the new copy has not been turned yet and the new kind may
    // have a shorter reach.
    UpdateLayout();
}

void Crusher::SetHorizontal(bool value)
{
    m_horizontal = value;
    UpdateLayout();
}

void Crusher::SetDistance(float value)
{
    m_distance = value;
    UpdateLayout();
}

float Crusher::GetDirectionAngle() const
{
    // A distance of 0 counts as backward: 180 when horizontal, 270 when vertical.
    if (m_horizontal)
        return m_distance > 0.0f ? 0.0f : 180.0f;
    return m_distance > 0.0f ? 90.0f : 270.0f;
}

void Crusher::UpdateLayout()
{
    const int32_t kind = static_cast<int32_t>(m_visualKind);
    // Kinds 0 and 1 are neither limited nor rotated.
    if (kind < 2 || kind > kLastKind)
        return;
    // The stored distance itself is cut: 2 becomes 1.5 for kind 2, and -3 becomes -1.65625 for
    // kind 12. Changing to another kind later does not bring the old value back.
    if (const float reach = ReachOfKind(kind); reach > 0.0f)
        m_distance = std::clamp(m_distance, -reach, reach);
    // The actor is unrotated at direction 90, so a positive horizontal distance gives -90 and a
    // negative vertical one 180.
    if (Qel::Graphic* visual = GetVisual())
        visual->SetRotation(GetDirectionAngle() - 90.0f);
}

QEL_REGISTER_CLASS(Crusher);
