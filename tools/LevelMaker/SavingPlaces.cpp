/*
 * Collects the positions of the objects that save a checkpoint, then answers whether a point lies
 * too near to one. The kept distance comes from one function, so KeepOut and Reached agree on it.
 */
#include "SavingPlaces.h"

#include "GoalPlacer.h"

#include "src/Game/CheckpointMoment.h"
#include "src/Game/FriendsHouse.h"
#include "src/Game/Objects/Creatures/Stem.h"

#include <algorithm>

namespace LevelMaker {

namespace {

// A little more than the reach.
constexpr float kSlack = 0.05f;

} // namespace

SavingPlaces SavingPlaces::Of(const std::vector<std::unique_ptr<GameObject>>& objects)
{
    std::vector<Qel::Vector2> points;
    bool house = false;
    for (const auto& object : objects) {
        // Worked out before `house` is updated: the other way round, even the first house would be
        // passed over.
        const bool firstHouse = !house && Qel::DynamicCast<FriendsHouse>(object.get());
        house = house || firstHouse;
        if (firstHouse || (Qel::DynamicCast<Stem>(object.get()) && object->GetName().empty()))
            points.push_back(object->GetPosition());
    }
    return SavingPlaces(std::move(points));
}

float SavingPlaces::KeepOut(const GameObject& object)
{
    return IsEnemy(object) || CheckpointMoment::IsStrikingProp(object) ? EnemyKeepOut() : 0.0f;
}

float SavingPlaces::EnemyKeepOut()
{
    return CheckpointMoment::kReach + kSlack;
}

bool SavingPlaces::Reached(const Qel::Vector2& at, float margin) const
{
    // Strictly nearer: a point at exactly the distance is not reached. With no places the answer
    // is false, whatever the margin.
    return std::any_of(m_points.begin(), m_points.end(), [&](const Qel::Vector2& place) {
        return (at - place).GetLength() < EnemyKeepOut() + margin;
    });
}

} // namespace LevelMaker
