// The avatar's hits and life: what enemies, shocks, ink and slowing do to it, the enemies that
// ride on it, the condition animations, and the delivery of its friends into a house.

#include "src/Game/Avatar.h"

#include "src/Common/GameUtils.h"
#include "src/Common/GameVariables.h"
#include "src/Game/Creature.h"
#include "src/Game/FriendsHouse.h"
#include "src/Game/Level.h"
#include "src/Game/LevelSpatialIndex.h"
#include "src/Game/Objects/Bosses/BossSonar.h"
#include "src/Game/Objects/Creatures/Chomper.h"
#include "src/Game/Objects/Creatures/GenericCreature.h"
#include "src/Game/Objects/Creatures/Puffer.h"
#include "src/Game/Objects/Creatures/Thief.h"
#include "src/Game/TileCollision.h"

#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/MathUtils.h"

#include <algorithm>
#include <cmath>

using Qel::Vector2;

namespace {

constexpr float kPoisonTime = 5.0f;
// The panic factors go to ReleaseInPanic as the speed factor of each scattered friend; shock and
// ink use 1.0 there, so poison scatters the train more gently and the sonar hardest.
constexpr float kPoisonPanicFactor = 0.8f;
constexpr float kFreezePanicFactor = 1.3f;
constexpr float kSonarPanicFactor = 1.6f;
// Blend gained per second: a latched creature reaches its anchor after 1 / 4 = 0.25 seconds.
constexpr float kLatchBlendRate = 4.0f;
constexpr float kLatchDistance = 0.3f;
// A house takes the train's friends within this distance.
constexpr float kDeliveryDistance = 1.0f;

Vector2 UnitFrom(const Vector2& from, const Vector2& to)
{
    Vector2 n = to - from;
    n.Normalize();
    return n;
}

} // namespace

// Pushes the avatar along away, using the force at index m_enemyHitCount, so successive hits step
// through EnemyHitForces. The count rises only after the lookup, which gives the first hit entry
// 0, and it saturates so that the index cannot overflow.
void Avatar::Knockback(const Vector2& away, float forceScale)
{
    m_velocity =
        Finite(m_velocity + away * (GetListValue(g_vars.EnemyHitForces, m_enemyHitCount) * forceScale), "knock-back");
    // The hurt time depends on entry 0 alone, whatever the hit count: a force of 6 gives 0.3
    // seconds. The maximum keeps a longer time that is already running.
    m_hurtTimer = std::max(m_hurtTimer, 0.05f * GetListValue(g_vars.EnemyHitForces, 0));
    m_enemyHitCount = Qel::SaturatingAdd(m_enemyHitCount, 1);
    m_enemyHitTimer = g_vars.TimeBetweenConsequentEnemyHits;
}

void Avatar::Latch(Chomper& chomper, const Vector2& away)
{
    // The bite shoves and hurts, but costs no friend and is not counted as a hit.
    m_velocity = Finite(m_velocity + away * g_vars.ChomperHitForce, "knock-back");
    m_scene->PlayMarker("Hurt");
    m_rushing = false;
    m_hurtTimer = std::max(m_hurtTimer, 0.05f * g_vars.ChomperHitForce);
    chomper.SetInTrain(true);
    LatchedEnemy record;
    record.creature = &chomper;
    record.startPosition = chomper.GetPosition();
    record.blend = 0.0f;
    // Kept relative to the avatar's angle so that the latch turns with it: a bearing of 120 at
    // angle 30 stores 90, and after a turn to 50 the creature sits at 140.
    record.angleOffset = BearingOf(chomper.GetPosition()) - m_angle;
    m_latchedEnemies.push_back(record);
}

float Avatar::BearingOf(const Vector2& point) const
{
    const Vector2 d = point - GetPosition();
    return AngleFromVector(d);
}

// Empties the train one friend at a time until ReleaseFriend returns null.
void Avatar::ReleaseAllInPanic(float speedFactor)
{
    while (Creature* creature = m_train.ReleaseFriend(false))
        ReleaseInPanic(creature, speedFactor);
}

// Runs from the mildest outcome to the worst. The temporary invincibility ignores the hit
// altogether, while m_invincibilityTimer is tested only after the latch and the knock-back, so it
// spares the avatar the loss but not the shove.
void Avatar::HitByEnemy(GameObject* enemy, float forceScale)
{
    if (m_temporaryInvincibilityTimer > 0.0f || m_finished || m_dead || !enemy)
        return;
    // A thief bites the train, never the avatar.
    if (Qel::DynamicCast<Thief>(enemy))
        return;
    // A puffer cannot find an avatar hidden from enemies.
    if (IsHiddenFromEnemies() && Qel::DynamicCast<Puffer>(enemy))
        return;
    m_timeSinceEvent = 0.0f;
    if (auto* generic = Qel::DynamicCast<GenericCreature>(enemy))
        generic->SetAttackCooldown(g_vars.GenericReloadTime);
    // Points from the enemy to the avatar, so the knock-back drives the avatar away from it.
    const Vector2 n = UnitFrom(enemy->GetPosition(), GetPosition());
    ClipVelocity(n.x, n.y, 1.0f);
    // A chomper that attaches replaces the ordinary hit: no friend is lost and the hit count
    // stays. If Attach refuses, the chomper hits like other enemies.
    if (auto* chomper = Qel::DynamicCast<Chomper>(enemy); chomper && chomper->Attach()) {
        Latch(*chomper, n);
        return;
    }
    Knockback(n, forceScale);
    if (m_invincibilityTimer > 0.0f)
        return;
    m_scene->PlayMarker("Hurt");
    m_rushing = false;
    const auto* creature = Qel::DynamicCast<Creature>(enemy);
    // Tested before defenders and friends, because neither can take an instant kill.
    if (creature && creature->GetInstantKill()) {
        Die();
        return;
    }
    // A defender takes the hit first, then one friend from the train; the avatar dies only when it
    // has neither.
    if (!LoseDefender()) {
        if (Creature* lost = m_train.ReleaseFriend(false)) {
            ReleaseInPanic(lost);
        } else {
            Die();
            return;
        }
    }
    // The sonar's ping scatters the whole train.
    if (Qel::DynamicCast<BossSonar>(enemy))
        ReleaseAllInPanic(kSonarPanicFactor);
}

// Takes a point instead of an object. A shock already running blocks the next one, so contact
// cannot extend it. An invincible avatar is pushed but leaves before the timer is set, and so
// keeps its train.
void Avatar::ShockFrom(float x, float y)
{
    if (m_finished || m_dead || m_shockTimer > 0.0f)
        return;
    m_timeSinceEvent = 0.0f;
    const Vector2 n = UnitFrom(Vector2(x, y), GetPosition());
    RemoveNormalComponent(m_velocity, n, 1.0f);
    Knockback(n, 1.0f);
    if (m_invincibilityTimer > 0.0f)
        return;
    m_scene->PlayMarker("Hurt");
    m_rushing = false;
    m_shockTimer = g_vars.ElectricEelPlayerShockTime;
    m_boostRequested = false;
    ReleaseAllInPanic(1.0f);
}

// Ink does not renew itself: while the timer runs, further ink is ignored.
void Avatar::ApplyInk()
{
    if (m_finished || m_dead || m_inkTimer > 0.0f)
        return;
    ReleaseAllInPanic(1.0f);
    m_inkTimer = g_vars.SquidInkWearOffTime;
}

// The kind that came first holds until it runs out. With 2 seconds of poison left, more poison
// sets the timer back to 5 without scattering friends again, and a freeze is ignored.
void Avatar::ApplySlow(bool poison)
{
    const bool slowed = m_slowTimer > 0.0f;
    if (slowed && m_slowIsPoison != poison)
        return;
    if (!slowed)
        ReleaseAllInPanic(poison ? kPoisonPanicFactor : kFreezePanicFactor);
    m_slowIsPoison = poison;
    m_slowTimer = poison ? kPoisonTime : g_vars.BossFreezerPlayerSlowTime;
}

void Avatar::AttachFriend(Creature* creature)
{
    m_train.AttachFriend(creature);
}

// Works out the start position and angle offset of restored latches from where the creatures now
// stand. The flag is cleared so that this happens once; a later call would overwrite a glide in
// progress.
void Avatar::PlaceRestoredLatches()
{
    // Before the avatar moves or turns: the creatures stand where they were saved.
    for (LatchedEnemy& latched : m_latchedEnemies) {
        if (!latched.restored)
            continue;
        latched.restored = false;
        latched.startPosition = latched.creature->GetPosition();
        latched.angleOffset = BearingOf(latched.startPosition) - m_angle;
    }
}

void Avatar::UpdateLatchedEnemies(float dt)
{
    // Walks backwards because erasing shifts only the entries behind i, which have already been
    // handled.
    for (size_t i = m_latchedEnemies.size(); i-- > 0;) {
        LatchedEnemy& latched = m_latchedEnemies[i];
        // Converted or otherwise let go: it swims on its own again.
        if (latched.creature->GetPhase() != Chomper::Latched) {
            latched.creature->SetInTrain(false);
            m_latchedEnemies.erase(m_latchedEnemies.begin() + std::ptrdiff_t(i));
            continue;
        }
        latched.blend = std::min(1.0f, latched.blend + kLatchBlendRate * dt);
        const Vector2 anchor = GetPosition() + VectorFromAngle(latched.angleOffset + m_angle) * kLatchDistance;
        // The anchor is recomputed on each update, so the creature follows the avatar while it
        // closes in. At blend 0 it is at its start position, at 0.4 it has 60 percent of the way
        // left, and at 1 it sits on the anchor.
        latched.creature->SetPosition(anchor + (latched.startPosition - anchor) * (1.0f - latched.blend));
        // The half turn points it opposite to the direction in which it sits off the avatar.
        latched.creature->SetHeading(latched.angleOffset + m_angle + 180.0f);
    }
}

// Compares each timer with a flag for what is shown, so that a marker is played when a condition
// changes and is not restarted on every frame.
void Avatar::UpdateConditionAnimations()
{
    if (m_dead)
        return;
    const bool shocked = m_shockTimer > 0.0f;
    if (shocked != m_shockShown) {
        m_shockShown = shocked;
        m_rushing = false;
        m_slowShown = false;
        m_scene->PlayMarker(shocked ? "Shock" : "Idle");
    }
    const bool inked = m_inkTimer > 0.0f;
    if (inked != m_inkShown) {
        m_inkShown = inked;
        m_slowShown = false;
        if (m_ink)
            m_ink->PlayMarker(inked ? "Enabled" : "Disabled");
    }
    const bool slowed = m_slowTimer > 0.0f;
    if (slowed && !m_slowShown) {
        m_shockShown = false;
        m_rushing = false;
        m_slowShown = true;
        m_scene->PlayMarker(m_slowIsPoison ? "Poison" : "Freez");
    } else if (!slowed && m_slowShown) {
        // m_slowIsPoison keeps its value after the timer runs out, which is how the matching end
        // marker is still known here.
        m_shockShown = false;
        m_rushing = false;
        m_slowShown = false;
        m_scene->PlayMarker(m_slowIsPoison ? "Idle" : "Unfreez");
    }
    // Waits for the current animation to end, so a hurt marker plays out first; flashing then
    // starts again each time the scene stops.
    if (m_temporaryInvincibilityTimer > 0.0f && !m_scene->IsPlaying())
        m_scene->PlayMarker("Flashing");
}

// The box only narrows the search; the squared distance decides. A house 0.9 away on both axes
// lies in the box but fails, as 1.62 is not below 1. A house gets nothing until the train can meet
// its whole need: two friends do not go to a house that needs three.
void Avatar::DeliverToHouses()
{
    if (m_dead)
        return;
    Level* level = GetLevel();
    const Vector2 reach(kDeliveryDistance, kDeliveryDistance);
    level->GetSpatialIndex().VisitHouses([&] { return Qel::Aabb2(GetPosition() - reach, GetPosition() + reach); },
                                         [&](FriendsHouse& near) {
        FriendsHouse* house = &near;
        const int needed = house->GetNeeded();
        if (needed <= 0 || m_train.GetFriendCount() < needed ||
            !((house->GetPosition() - GetPosition()).GetSquaredLength() < kDeliveryDistance * kDeliveryDistance))
            return true;
        // The need is read again after each friend. A house that takes all friends goes on until
        // the train is empty.
        while (house->GetNeeded() > 0 || house->GetTakeAllFriends()) {
            Creature* creature = m_train.ReleaseFriend(false);
            if (!creature)
                break;
            creature->PlayAnimation("Attached");
            creature->SendToHouse(house);
        }
        // Once the train is empty, such a house also calls in attached friends elsewhere in the
        // level, leaving out those that are caught or already bound for a house.
        if (m_train.GetFriendCount() == 0 && house->GetTakeAllFriends()) {
            for (const auto& other : level->GetFriends()) {
                Creature* creature = other.item;
                if (!creature->IsInTrain() && !creature->IsCaught() && !creature->GetTargetHouse() &&
                    creature->IsAttached())
                    creature->SendToHouse(house);
            }
        }
        return true;
    });
}
