/*
 * Declares the scout boss's keys as properties and starts the object with the default flag and a
 * character actor.
 */
#include "Editor/Common/BossScout.h"

#include "Editor/Common/ObjectVisuals.h"
#include "Editor/Common/PropertyRows.h"

#include "QelEngine/Common/Graphic.h"

void BossScout::Register()
{
    PropertyRows::Declare<BossScout, BossScoutKeys>();
}

BossScout::BossScout()
    : m_final(BossScoutKeys::Final)
{
    UseSceneActor(ObjectVisuals::Characters, "BadScout");
}

QEL_REGISTER_CLASS(BossScout);
