#pragma once
// A chomper that catches the avatar holds it until the player shakes free. An enemy that the
// avatar held there wakes, and that swims at it, guards the chomper: with it near, a catch ends in
// a death before the player can shake free. The story's groups of red fish wait out of the
// chompers' reach where the swim has room for them, and no coin lies where taking it brings the
// avatar within the lunge of a guarded chomper: the coins lead the player onto no such catch.

#include "Cave.h"

#include "QelEngine/Common/Vector2.h"

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

class GameObject;

namespace LevelMaker {

class ChomperGuards {
public:
    // wakes: the distance within which the avatar wakes an enemy; lunge: the distance within
    // which a chomper notices the avatar and lunges at it.
    ChomperGuards(float wakes, float lunge);

    // Whether an enemy waiting at the point guards the chomper waiting at the other: the chomper
    // holds the avatar within its lunge of where it waits, and the enemy wakes within its waking
    // distance of the avatar.
    bool Guards(const Qel::Vector2& enemy, const Qel::Vector2& chomper) const;
    // The first of the `size` corners of the swim, side by side, that a group of red fish waits
    // on: from `step`, or from the step nearest to it past the first third of the swim from which
    // none of them guards a chomper and no other group waits (`taken`, the first steps and the
    // sizes of the groups placed), where the swim has one. Adds the group to `taken`.
    size_t GroupStep(const Plan& plan, size_t step, size_t size, const std::vector<Point>& chompers,
                     std::vector<std::pair<size_t, size_t>>& taken) const;
    // Takes out each coin that lies within the reach of a guarded chomper's lunge.
    void DropCoins(std::vector<std::unique_ptr<GameObject>>& objects) const;

private:
    const float m_wakes;
    const float m_lunge;
};

} // namespace LevelMaker
