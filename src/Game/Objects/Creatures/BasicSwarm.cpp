/*
 * Enlists the swarm with its level after the base class has been added, and delists it before the
 * base is removed.
 */
#include "src/Game/Objects/Creatures/BasicSwarm.h"

#include "src/Game/Level.h"

void BasicSwarm::Fields(StateIo& /*io*/) {}

void BasicSwarm::AddedToLevel(Level* level)
{
    GameObject::AddedToLevel(level);
    level->GetSwarms().Add(this);
}

void BasicSwarm::RemovedFromLevel(Level* level)
{
    level->GetSwarms().Remove(this);
    GameObject::RemovedFromLevel(level);
}

QEL_REGISTER_CLASS(BasicSwarm);
