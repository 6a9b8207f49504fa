/*
 * Shows a geyser actor turned along the object's direction.
 */
#include "Editor/Common/Geyser.h"

#include "Editor/Common/ObjectVisuals.h"
#include "Editor/Common/PropertyRows.h"

#include "QelEngine/Common/Graphic.h"

void Geyser::Register()
{
    PropertyRows::Declare<Geyser, GeyserKeys>();
}

Geyser::Geyser()
    : m_enabled(GeyserKeys::Enabled), m_direction(GeyserKeys::Direction), m_initialDelay(GeyserKeys::InitialDelay),
      m_idleTime(GeyserKeys::IdleTime), m_eruptionTime(GeyserKeys::EruptionTime)
{
    UseSceneActor(ObjectVisuals::Items, "Geyser", "Max");
    // Needs the actor set above: without a visual, SetDirection only stores the value.
    SetDirection(m_direction);
}

void Geyser::SetDirection(float value)
{
    m_direction = value;
    // The actor unrotated stands for direction 90: a value of 90 gives rotation 0, and 0 gives
    // -90.
    if (Qel::Graphic* visual = GetVisual())
        visual->SetRotation(value - 90.0f);
}

QEL_REGISTER_CLASS(Geyser);
