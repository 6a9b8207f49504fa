/*
 * Stores an area trigger's values and mirrors two of them on its visual. The enabled flag chooses
 * a tint, and the size is converted from game units to pixels. Both setters store the value even
 * when there is no visual to update.
 */
#include "Editor/Common/AreaTrigger.h"

#include "Editor/Common/ObjectVisuals.h"
#include "Editor/Common/PropertyRows.h"
#include "src/Common/Pixels.h"
#include "src/Common/PlaceableClasses.h"

#include "QelEngine/Common/Graphic.h"

namespace {
constexpr Qel::Color kEnabledTint{0xFFFFFFFFu};
// Opaque orange.
constexpr Qel::Color kDisabledTint{0xFFFEA700u};
} // namespace

void AreaTrigger::Register()
{
    PropertyRows::Declare<AreaTrigger, AreaTriggerKeys>();
    PropertyRows::For<AreaTrigger>().Show("Action");
}

AreaTrigger::AreaTrigger()
    : m_enabled(AreaTriggerKeys::Enabled), m_size(AreaTriggerKeys::Size),
      m_secretAreaScore(AreaTriggerKeys::SecretAreaScore)
{
    UseSceneActor(ObjectVisuals::Items, "AreaTrigger");
    // Applies the default size to the visual, so it has to come after UseSceneActor.
    SetSize(m_size);
}

void AreaTrigger::SetEnabled(bool value)
{
    m_enabled = value;
    if (Qel::Graphic* visual = GetVisual())
        visual->SetColor(value ? kEnabledTint : kDisabledTint);
}

void AreaTrigger::SetSize(const Qel::Vector2& value)
{
    m_size = value;
    if (Qel::Graphic* visual = GetVisual())
        visual->SetSize(Pixels::FromGameUnits(value));
}

QEL_REGISTER_CLASS(AreaTrigger);
PELAMIRA_PLACEABLE_CLASS(AreaTrigger, 470);
