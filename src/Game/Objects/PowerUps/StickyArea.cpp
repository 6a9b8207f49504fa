/*
 * Each update slows the enemies whose position lies in a square round the object and hands the
 * same square to the swarms, which stick their own parts. The object then ages, and it removes
 * itself once the age passes Lifetime.
 */
#include "src/Game/Objects/PowerUps/StickyArea.h"

#include "src/Game/Creature.h"
#include "src/Game/Level.h"
#include "src/Game/Objects/Creatures/BasicSwarm.h"
#include "src/Game/StateIo.h"
#include "src/Game/TileCollision.h"

#include <cmath>
#include <vector>

using Qel::Vector2;

Qel::Aabb2 StickyArea::GetBox() const
{
    return Qel::Aabb2(GetPosition() - Vector2(HalfSize, HalfSize), GetPosition() + Vector2(HalfSize, HalfSize));
}

void StickyArea::Update(float dt)
{
    const Qel::Aabb2 box = GetBox();
    // Gathered first and frozen afterwards, so that nothing Freeze does can disturb the walk over
    // the level's enemy list.
    std::vector<Creature*> caught;
    for (const auto& entry : GetLevel()->GetEnemies()) {
        Creature* enemy = entry.item;
        const Vector2& p = enemy->GetPosition();
        // An enemy already frozen is passed over, so its hold is not restarted on every update.
        // One caught at age 3.9 is held for its full 5 seconds, beyond the end of the glue.
        if (!enemy->IsFrozen() && p.x >= box.min.x && p.x <= box.max.x && p.y >= box.min.y && p.y <= box.max.y)
            caught.push_back(enemy);
    }
    for (Creature* enemy : caught)
        enemy->Freeze(TimeFactor, HoldTime, Creature::FrozenSticky);
    for (const auto& entry : GetLevel()->GetSwarms())
        entry.item->StickPartsInRect(box);
    m_age += dt;
    if (m_age > Lifetime)
        Remove();
}

void StickyArea::DebugDraw()
{
    const Qel::Aabb2 box = GetBox();
    const Vector2 corners[4] = {box.min, Vector2(box.max.x, box.min.y), box.max, Vector2(box.min.x, box.max.y)};
    for (int i = 0; i < 4; ++i)
        DrawDebugLine(corners[i], corners[(i + 1) % 4], 0xFFFFFFFFu);
}

void StickyArea::Fields(StateIo& io)
{
    io.Field(m_age);
    // A NaN age would never compare above Lifetime, and the area would never go.
    io.Require(std::isfinite(m_age) && m_age >= 0.0f, "sticky area age %g", double(m_age));
}

QEL_REGISTER_CLASS(StickyArea);
