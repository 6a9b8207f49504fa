/*
 * Holds the shared drawing of lurking creatures as static functions without state: the caller
 * passes in its scene, position and ranges on each call.
 */
#include "src/Game/Objects/Props/LurkerLook.h"

#include "src/Common/RenderQueue.h"
#include "src/Game/TileCollision.h"

#include "QelEngine/Common/Graphic.h"

void LurkerLook::Queue(Qel::Graphic& scene, const Qel::Vector2& position, bool striking, RenderQueue& renderQueue,
                       const Qel::Aabb2& view)
{
    if (!striking) {
        // A square of two units centred on the position, whatever the scene's scale.
        const Qel::Aabb2 box(position - Qel::Vector2(1, 1), position + Qel::Vector2(1, 1));
        if (!box.Intersects(view))
            return;
    }
    scene.SetPosition(position);
    renderQueue.Add(&scene, 1, 1.0f);
}

void LurkerLook::DebugDraw(const Qel::Vector2& position, float attackRange, float damageRange)
{
    DrawDebugCircle(position, attackRange, 0xFFFFFFFFu);
    DrawDebugCircle(position, damageRange, 0xFF0000FFu);
}
