#pragma once
// The places of a level that save a checkpoint as the avatar comes to them: the stems of the chain
// (each friend found saves one) and the friends' house (full, it saves one). A checkpoint is taken
// only with no enemy, nor a prop that strikes, within the avatar's reach (CheckpointMoment.h), and
// a restored one leaves the avatar there: so none starts within that reach of these places, as
// none does of the triggers that save (CheckpointPlacer.h), as far as the level allows.

#include "src/Game/GameObject.h"

#include "QelEngine/Common/Vector2.h"

#include <memory>
#include <vector>

namespace LevelMaker {

class SavingPlaces {
public:
    explicit SavingPlaces(std::vector<Qel::Vector2> points) : m_points(std::move(points)) {}
    // Those among the objects: the unnamed stems (a boss's stems have names of their own and save
    // nothing) and the first house.
    static SavingPlaces Of(const std::vector<std::unique_ptr<GameObject>>& objects);

    const std::vector<Qel::Vector2>& Points() const { return m_points; }
    // How far the object keeps from them: an enemy or a prop that strikes out of the avatar's
    // reach, a little more, so that positions read back from a file keep it; anything else 0.
    static float KeepOut(const GameObject& object);
    // The distance an enemy keeps.
    static float EnemyKeepOut();
    // Whether an enemy at the point, or up to `margin` from it, would stand nearer to one of them
    // than it keeps.
    bool Reached(const Qel::Vector2& at, float margin = 0.0f) const;

private:
    std::vector<Qel::Vector2> m_points;
};

} // namespace LevelMaker
