/*
 * Grows a ring and converts the enemies it touches, at most eight per Update, while m_radius is
 * positive. At the limit m_radius becomes FullSize, which ends the growth and the sweeps; the
 * object itself stays until its effect has finished playing.
 */
#include "src/Game/Objects/PowerUps/PyraBlastWave.h"

#include "src/Common/GameVariables.h"
#include "src/Common/RenderQueue.h"
#include "src/Game/Creature.h"
#include "src/Game/Level.h"
#include "src/Game/Objects/Creatures/BasicSwarm.h"
#include "src/Game/StateIo.h"
#include "src/Game/TileCollision.h"

#include "QelEngine/Common/Graphic.h"

#include <cmath>
#include <vector>

PyraBlastWave::PyraBlastWave() : m_scene(CreateEffect("PyraBlastWave"))
{
    m_scene->PlayFromFrame(0);
}

PyraBlastWave::~PyraBlastWave() = default;

void PyraBlastWave::Update(float dt)
{
    Level* level = GetLevel();
    if (m_radius > 0.0f) {
        float radius = m_radius + GrowthRate * dt;
        if (radius > g_vars.PyraBlastPowerUpRadius) {
            // The local radius keeps the limit for this last sweep, although m_radius no longer
            // holds a size.
            radius = g_vars.PyraBlastPowerUpRadius;
            m_radius = FullSize;
        } else {
            m_radius = radius;
        }
        // Collected first: a conversion takes the creature off the enemy list.
        std::vector<Creature*> reached;
        for (const auto& entry : level->GetEnemies()) {
            Creature* enemy = entry.item;
            const float reach = radius + enemy->GetRadius();
            if ((enemy->GetPosition() - GetPosition()).GetSquaredLength() < reach * reach) {
                reached.push_back(enemy);
                // Enemies left over can be reached by later sweeps while the ring still grows.
                if (int(reached.size()) == ConversionsPerFrame)
                    break;
            }
        }
        for (Creature* enemy : reached)
            enemy->BecomeFriend(0, nullptr, -1.0f);
        // Swarms are handled apart from the enemies and do not count towards the eight.
        for (const auto& entry : level->GetSwarms())
            entry.item->KillPartsNear(GetPosition().x, GetPosition().y, radius);
    }
    if (!m_scene->IsPlaying())
        Remove();
}

void PyraBlastWave::QueueRender(RenderQueue& renderQueue, LightQueue& /*lightQueue*/, const Qel::Aabb2& /*view*/)
{
    m_scene->SetPosition(GetPosition());
    renderQueue.Add(m_scene.get(), 4, 1.0f);
}

void PyraBlastWave::DebugDraw()
{
    if (m_radius > 0.0f)
        DrawDebugCircle(GetPosition(), m_radius, 0xFFFFFFFFu);
}

void PyraBlastWave::Fields(StateIo& io)
{
    io.Field(m_radius);
    // FullSize is negative and so has to be allowed by name; zero, other negative values, infinity
    // and NaN fail.
    io.Require(m_radius == FullSize || (m_radius > 0.0f && std::isfinite(m_radius)), "blast wave radius %g",
               double(m_radius));
}

QEL_REGISTER_CLASS(PyraBlastWave);
