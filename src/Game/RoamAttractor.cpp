#include "src/Game/RoamAttractor.h"

#include "src/Game/Level.h"

void RoamAttractor::AddedToLevel(Level* level)
{
    GameObject::AddedToLevel(level);
    level->GetRoamAttractors().Add(this);
}

void RoamAttractor::RemovedFromLevel(Level* level)
{
    level->GetRoamAttractors().Remove(this);
    GameObject::RemovedFromLevel(level);
}

QEL_REGISTER_CLASS(RoamAttractor);
