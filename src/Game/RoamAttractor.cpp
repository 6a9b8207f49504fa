/*
 * Keeps an attractor on its level's list between being added and removed, and passes lookups by
 * point to the level's spatial index.
 */
#include "src/Game/RoamAttractor.h"

#include "src/Game/Level.h"
#include "src/Game/LevelSpatialIndex.h"

void RoamAttractor::AddedToLevel(Level* level)
{
    GameObject::AddedToLevel(level);
    level->GetRoamAttractors().Add(this);
}

void RoamAttractor::RemovedFromLevel(Level* level)
{
    // Leaves the list before the base class's removal, mirroring the order used on adding.
    level->GetRoamAttractors().Remove(this);
    GameObject::RemovedFromLevel(level);
}

const RoamAttractor* FindRoamAttractorAround(const Level& level, const Qel::Vector2& point)
{
    return level.GetSpatialIndex().FindAttractorAround(point);
}

QEL_REGISTER_CLASS(RoamAttractor);
