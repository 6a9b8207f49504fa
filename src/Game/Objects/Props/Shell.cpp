/*
 * Runs a three-state attack cycle on a single countdown: waiting for the avatar, a reaction delay,
 * then a strike that lands when its own delay ends. Each change of state reloads the timer the
 * next state waits on, and the cycle returns to waiting whether or not the strike hit.
 */
#include "src/Game/Objects/Props/Shell.h"
#include "src/Game/Objects/Props/LurkerLook.h"

#include "src/Common/GameVariables.h"
#include "src/Common/PlaceableClasses.h"
#include "src/Common/RenderQueue.h"
#include "src/Game/Avatar.h"
#include "src/Game/Level.h"
#include "src/Game/TileCollision.h"

#include "QelEngine/Common/Aabb2.h"
#include "QelEngine/Common/Graphic.h"

using Qel::Vector2;

Shell::Shell() : m_scene(CreateCharacter("Shell"))
{
    m_scene->PlayMarker("Idle");
}

Shell::~Shell() = default;

float Shell::GetAttractRadius() const
{
    return g_vars.ShellAttackRange;
}

void Shell::Update(float dt)
{
    if (!IsInLevel())
        return;
    Avatar* avatar = GetLevel()->GetAvatar();
    if (!avatar)
        return;
    // The countdown stands still while the level has no avatar. While lurking it runs on below
    // zero, so a rested shell reacts on the first update that finds the avatar in range.
    m_timer -= dt;
    switch (m_state) {
    case Lurking:
        if (m_timer < 0.0f && !avatar->IsHiddenFromEnemies() && IsWithinDistance(*avatar, g_vars.ShellAttackRange)) {
            m_state = Reacting;
            m_timer = g_vars.ShellReactionTime;
        }
        break;
    case Reacting:
        if (m_timer < 0.0f) {
            m_scene->PlayMarker("Attack");
            m_state = Striking;
            m_timer = g_vars.ShellAttackDelay;
        }
        break;
    case Striking:
        if (m_timer <= 0.0f) {
            // Distance is measured afresh, so an avatar that left the damage range during the
            // delay escapes.
            if (IsWithinDistance(*avatar, g_vars.ShellDamageRange))
                avatar->HitByEnemy(this, 1.0f);
            m_state = Lurking;
            m_timer = g_vars.ShellTimeBetweenAttacks;
        }
        break;
    }
}

void Shell::QueueRender(RenderQueue& renderQueue, LightQueue& /*lightQueue*/, const Qel::Aabb2& view)
{
    LurkerLook::Queue(*m_scene, GetPosition(), m_state == Striking, renderQueue, view);
}

void Shell::DebugDraw()
{
    LurkerLook::DebugDraw(GetPosition(), g_vars.ShellAttackRange, g_vars.ShellDamageRange);
}

QEL_REGISTER_CLASS(Shell);
PELAMIRA_PLACEABLE_CLASS(Shell, 80);
