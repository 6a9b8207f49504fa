#pragma once
// How a creature that lurks in the rock and strikes at the avatar (the angler fish, the shell) is
// drawn: its scene at its place in pass 1, left out while it lurks off the view (striking, its
// scene reaches past its square); in the debug view its attack range in white and the range its
// strike hits in red.

#include "QelEngine/Common/Aabb2.h"
#include "QelEngine/Common/Vector2.h"

namespace Qel {
class Graphic;
}

class RenderQueue;

class LurkerLook {
public:
    static void Queue(Qel::Graphic& scene, const Qel::Vector2& position, bool striking, RenderQueue& renderQueue,
                      const Qel::Aabb2& view);
    static void DebugDraw(const Qel::Vector2& position, float attackRange, float damageRange);
};
