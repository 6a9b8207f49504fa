/*
 * Draws a boss through the base class's own drawing and adds its lights or debug rings on top.
 */
#include "src/Game/Objects/Bosses/LitBossLook.h"

#include "src/Common/GameUtils.h"
#include "src/Common/LightQueue.h"
#include "src/Game/Creature.h"
#include "src/Game/TileCollision.h"

void LitBossLook::Queue(Creature& boss, RenderQueue& renderQueue, LightQueue& lightQueue, const Qel::Aabb2& view,
                        float lightScale, int lights)
{
    // The call names Creature explicitly: BossSonar's override calls this function, so a virtual
    // call would come straight back here without end.
    boss.Creature::QueueRender(renderQueue, lightQueue, view);
    const Qel::Vector2& position = boss.GetPosition();
    for (int i = 0; i < lights; ++i)
        lightQueue.Add(position.x, position.y, Qel::Color(kOpaqueWhite), lightScale);
}

void LitBossLook::DebugDraw(Creature& boss, std::initializer_list<Ring> rings)
{
    boss.Creature::DebugDraw();
    for (const Ring& ring : rings)
        if (ring.radius > 0.0f)
            DrawDebugCircle(boss.GetPosition(), ring.radius, ring.colour);
}
