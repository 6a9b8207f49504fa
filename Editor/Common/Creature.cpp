/*
 * Gives creatures a radius that also sets the size of their visual. The scale is the radius
 * divided by the reference radius, the size at which the actor is shown at ratio 1. Changing the
 * reference radius alone does not rescale anything until SetRadius runs.
 */
#include "Editor/Common/Creature.h"

#include "src/Common/ObjectKeys/CreatureKeys.h"
#include "src/Common/ObjectKeys/TailAttackedObjectKeys.h"

#include "Editor/Common/ObjectVisuals.h"
#include "Editor/Common/PropertyRows.h"
#include "src/Common/Pixels.h"

#include "QelEngine/Common/Graphic.h"

void Creature::Register()
{
    // The game's creatures have "Radius" from their base, whose keys come first.
    PropertyRows::Declare<Creature, TailAttackedObjectKeys, CreatureKeys>();
    PropertyRows::For<Creature>().Show("Action");
}

Creature::Creature()
    : m_radius(TailAttackedObjectKeys::Radius), m_speed(CreatureKeys::Speed), m_instantKill(CreatureKeys::InstantKill)
{
}

Creature::Creature(float radius) : Creature()
{
    // Equal values make the ratio 1 for a visual the derived class adds later.
    m_referenceRadius = radius;
    m_radius = radius;
}

Creature::Creature(const char* actor, float referenceRadius, float radius, const char* file, const char* marker)
    : Creature()
{
    m_referenceRadius = referenceRadius;
    Qel::Graphic* visual = CloneSceneActor(file ? file : ObjectVisuals::Characters, actor);
    if (visual && marker)
        visual->PlayMarker(marker);
    SetVisual(visual);
    // Must follow SetVisual to scale it. Within a constructor this runs Creature's own version,
    // even if a derived class overrides SetRadius.
    SetRadius(radius);
}

void Creature::SetRadius(float radius)
{
    m_radius = radius;
    if (Qel::Graphic* visual = GetVisual()) {
        const float scale = radius / m_referenceRadius;
        visual->SetScale(Pixels::SceneScale(scale));
    }
}

QEL_REGISTER_CLASS(Creature);
