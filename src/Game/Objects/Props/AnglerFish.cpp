/*
 * Update runs a two-state cycle on one timer, which counts the pause between attacks while the
 * fish lurks and the delay before the bite while it strikes. The graphic closes the cycle: the
 * fish lurks again only when its animation has ended. Drawing is left to LurkerLook, which is told
 * whether the fish is striking.
 */
#include "src/Game/Objects/Props/AnglerFish.h"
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

AnglerFish::AnglerFish() : m_scene(CreateCharacter("AnglerFish"))
{
    m_scene->PlayMarker("StaticF");
}

AnglerFish::~AnglerFish() = default;

void AnglerFish::Update(float dt)
{
    if (!IsInLevel())
        return;
    Level& level = *GetLevel();
    Avatar* avatar = level.GetAvatar();
    // Without an avatar the timer stands still in both states.
    if (!avatar)
        return;
    if (m_state == Lurking) {
        // The timer starts at 0 and the test below is for less than 0, so a new fish can strike on
        // its first update with a positive dt.
        m_timer -= dt;
        if (m_timer < 0.0f && !avatar->IsHiddenFromEnemies() &&
            IsWithinDistance(*avatar, g_vars.AnglerFishAttackRange)) {
            m_scene->PlayMarker("Show");
            m_state = Striking;
            m_timer = g_vars.AnglerFishAttackDelay;
        }
        return;
    }
    // A timer above 0 means that the bite is still to come, so the attack delay must be above 0
    // for the bite to be tested at all.
    if (m_timer > 0.0f) {
        m_timer -= dt;
        // The bite is tested once, as the delay runs out, hidden or not.
        if (m_timer <= 0.0f && IsWithinDistance(*avatar, g_vars.AnglerFishDamageRange)) {
            avatar->HitByEnemy(this, 1.0f);
            level.SetAnglerBite();
        }
        return;
    }
    // The pause starts only when the animation has run out, so it comes on top of the time the
    // strike takes.
    if (m_scene->IsPlaying())
        return;
    m_scene->PlayMarker("Static");
    m_state = Lurking;
    m_timer = g_vars.AnglerFishTimeBetweenAttacks;
}

void AnglerFish::QueueRender(RenderQueue& renderQueue, LightQueue& /*lightQueue*/, const Qel::Aabb2& view)
{
    LurkerLook::Queue(*m_scene, GetPosition(), m_state == Striking, renderQueue, view);
}

void AnglerFish::DebugDraw()
{
    LurkerLook::DebugDraw(GetPosition(), g_vars.AnglerFishAttackRange, g_vars.AnglerFishDamageRange);
}

QEL_REGISTER_CLASS(AnglerFish);
PELAMIRA_PLACEABLE_CLASS(AnglerFish, 60);
