#pragma once
// How the freezer and the sonar boss are drawn: as a creature, under white light of their own at
// their place (several lights for a brighter one); in the debug view as a creature with the rings
// of their reach round them.

#include "QelEngine/Common/Aabb2.h"

#include <cstdint>
#include <initializer_list>

class Creature;
class LightQueue;
class RenderQueue;

class LitBossLook {
public:
    struct Ring {
        // A ring of no radius is left out.
        float radius;
        uint32_t colour;
    };

    static void Queue(Creature& boss, RenderQueue& renderQueue, LightQueue& lightQueue, const Qel::Aabb2& view,
                      float lightScale, int lights);
    static void DebugDraw(Creature& boss, std::initializer_list<Ring> rings);
};
