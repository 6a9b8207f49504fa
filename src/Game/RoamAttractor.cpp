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

const RoamAttractor* FindRoamAttractorAround(const Level& level, const Qel::Vector2& point)
{
    for (const auto& entry : level.GetRoamAttractors()) {
        const float radius = entry.item->GetAttractRadius();
        if ((entry.item->GetPosition() - point).GetSquaredLength() < radius * radius)
            return entry.item;
    }
    return nullptr;
}

QEL_REGISTER_CLASS(RoamAttractor);
