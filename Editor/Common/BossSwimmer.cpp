/*
 * Declares the swimmer boss's keys as properties and starts the object with the default path
 * vertex and a character actor.
 */
#include "Editor/Common/BossSwimmer.h"

#include "Editor/Common/ObjectVisuals.h"
#include "Editor/Common/PropertyRows.h"

#include "QelEngine/Common/Graphic.h"

void BossSwimmer::Register()
{
    PropertyRows::Declare<BossSwimmer, BossSwimmerKeys>();
}

BossSwimmer::BossSwimmer()
    : m_pathVertex(BossSwimmerKeys::PathVertex)
{
    UseSceneActor(ObjectVisuals::Characters, "BadSwimer");
}

QEL_REGISTER_CLASS(BossSwimmer);
