/*
 * Runs a helper through a cycle of waiting, charging up, lunging and recoiling. Update drives it:
 * after the timers and the base movement it turns, scans enemies and swarms, then ends or advances
 * the current attack, or starts a new one from the scan's candidates. The target is either a
 * creature or one part of a swarm. m_attackTimer has two uses: without a target it counts down the
 * delay, with one it limits the whole attack.
 */
#include "src/Game/Objects/Helpers/Fighter.h"
#include "src/Game/Objects/Helpers/HelperEmotions.h"

#include "src/Common/GameUtils.h"
#include "src/Common/GameVariables.h"
#include "src/Game/Creature.h"
#include "src/Game/Level.h"
#include "src/Game/Objects/Creatures/BasicSwarm.h"
#include "src/Game/StateIo.h"
#include "src/Game/TileCollision.h"

#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/Log.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

QEL_REGISTER_CLASS(Fighter);

namespace {

using Qel::Vector2;

constexpr float kHuntingSpeed = 100.0f;
constexpr float kFollowSpeed = 4.0f;
constexpr float kSizePerRadius = 2.5f;
// Multiplies the speed into the enemy: 1.0 would just stop the Fighter, so the extra 0.2 sends it
// back.
constexpr float kFighterBounce = 1.2f;
constexpr float kLunge = 1.3f;
constexpr float kFighterApproachStrength = 10.0f;
constexpr float kFighterApproachSideFactor = 1.0f;
// Negative because it multiplies the velocity to give an acceleration against the motion: a speed
// of 2 is braked by 5.6.
constexpr float kChargeBrake = -2.8f;
constexpr float kFighterEmotionBrake = -3.0f;
constexpr float kFighterTurnSpeed = 0.05f;
constexpr uint32_t kFighterDebugColour = 0xFFFF4040u;

} // namespace

Fighter::Fighter() : SerializableClass("HelperFighter")
{
    if (m_scene)
        m_scene->PlayMarker("Idle");
    m_indicatorScale = 1.5f;
}

float Fighter::DelayBetweenAttacks() const
{
    return GetListValue(g_vars.FighterDelayBetweenAttacks, GetUpgradeLevel());
}

Vector2 Fighter::GetEnemyPosition() const
{
    if (m_targetCreature)
        return m_targetCreature->GetPosition();
    if (m_targetSwarm)
        return m_targetSwarm->GetPartPosition(m_targetPart);
    QEL_PANIC("Fighter::GetEnemyPosition() - no enemy");
    return GetPosition();
}

bool Fighter::IsFightable(const Creature& enemy) const
{
    return !enemy.IsInTrain() && !(enemy.GetAttackCooldown() > 0.0f) && enemy.GetRadius() < m_attackRadius &&
           enemy.GetSpeed() > 0.0f && enemy.CanBeFought();
}

void Fighter::Spawn()
{
    GameObject::Spawn();
    // A new Fighter waits out a full delay before its first charge.
    m_attackTimer = DelayBetweenAttacks();
}

void Fighter::ShowUpgradeStars()
{
    // Update derives the drawn scale from this radius, so the size follows the upgrade level too.
    m_attackRadius = GetListValue(g_vars.FighterRadius, GetUpgradeLevel());
    Helper::ShowUpgradeStars();
}

void Fighter::PlayEmotion(bool cycle)
{
    static constexpr HelperEmotion kEmotions[] = {{"Emo1", 1.5f}, {"Emo2", 0.0f}, {"Emo3", 1.85f}};
    // The turn is shared by every Fighter.
    static HelperEmotions emotions(kEmotions, 3);
    PlayEmotionFrom(emotions, cycle);
}

void Fighter::AdjustFollowPoint(Vector2& acceleration)
{
    // With a target the base behaviour is left out: the Fighter brakes while charging up and is
    // drawn to the enemy after the lunge. During the recoil it gets no acceleration at all, which
    // keeps the bounce from being steered away.
    if (HasTarget()) {
        if (m_charging)
            acceleration = GetVelocity() * kChargeBrake;
        else
            acceleration += Approach(GetEnemyPosition(), kFighterApproachStrength, kFighterApproachSideFactor);
        return;
    }
    if (m_recoilTimer > 0.0f)
        acceleration = Vector2(0.0f, 0.0f);
    else if (IsPlayingEmotion())
        acceleration = GetVelocity() * kFighterEmotionBrake;
    else
        Helper::AdjustFollowPoint(acceleration);
}

void Fighter::EndAttack()
{
    m_targetCreature = nullptr;
    m_targetSwarm = nullptr;
    m_targetPart = -1;
    m_attackTimer = DelayBetweenAttacks();
    // Tests m_charging before it is cleared below: an attack that ends during the charge-up has
    // not yet played this marker.
    if (m_charging && m_scene)
        m_scene->PlayMarker("Attack");
    m_charging = false;
}

void Fighter::Turn(float dt)
{
    // The facing is held during the recoil, otherwise the Fighter would turn round to follow its
    // bounce.
    if (m_recoilTimer > 0.0f)
        return;
    if (HasTarget()) {
        const Vector2 towards = GetEnemyPosition() - GetPosition();
        if (towards.GetSquaredLength() > 0.0f) {
            if (m_charging)
                RotateTowardsAngle(m_facing, AngleFromVectorStepwise(towards), 200.0f, 2.5f, dt);
            else
                RotateTowardsAngle(m_facing, AngleFromVectorStepwise(towards), 30.0f, 3.0f, dt);
        }
    } else if (!IsPlayingEmotion() && GetVelocity().GetLength() > kFighterTurnSpeed) {
        // Slow drifting below the threshold does not change the facing, as its direction says
        // little.
        RotateTowardsAngle(m_facing, AngleFromVectorStepwise(GetVelocity()), 30.0f, 3.0f, dt);
    }
}

Creature* Fighter::ScanEnemies()
{
    Level* level = GetLevel();
    if (!level)
        return nullptr;
    const Vector2 at = GetPosition();
    const float search = g_vars.FighterSearchEnemyRadius;
    // Distances are compared squared: a search radius of 2 starts this at 4, and each nearer enemy
    // lowers it.
    float best = search * search;
    Creature* candidate = nullptr;
    struct Hit {
        Creature* enemy;
        float angle;
    };
    std::vector<Hit> hits;
    for (const auto& entry : level->GetEnemies()) {
        Creature* enemy = entry.item;
        // This also applies to the current target: while it is not fightable it cannot be hit, yet
        // it stays the target until the attack timer runs out.
        if (!IsFightable(*enemy))
            continue;
        const Vector2 away = at - enemy->GetPosition();
        const float squared = away.GetSquaredLength();
        const float reach = m_attackRadius + enemy->GetRadius();
        // Only the chosen target is hit; other enemies touched on the way are merely possible
        // candidates. With an attack radius of 0.345 and an enemy of 0.2, contact begins below
        // 0.545.
        if (enemy == m_targetCreature && squared < reach * reach) {
            // Sitting right on the enemy there is no line between them: it is as if the Fighter
            // came at it head on.
            Vector2 normal = FiniteUnitOrZero(away);
            if (normal.GetSquaredLength() == 0.0f)
                normal = VectorFromAngle(m_facing) * -1.0f;
            Vector2 velocity = GetVelocity();
            const float into = velocity.Dot(normal);
            // Bounces only when moving towards the enemy. With a speed of -2 along the normal, 2.4
            // is added, leaving 0.4 away from it.
            if (into < 0.0f) {
                velocity += normal * (-kFighterBounce * into);
                SetVelocity(velocity);
            }
            // The normal points from the enemy to the Fighter, so half a turn is added to send the
            // enemy the other way: a normal of (1, 0) gives the angle pi.
            hits.push_back({enemy, std::atan2(normal.y, normal.x) + std::numbers::pi_v<float>});
            continue;
        }
        if (squared < best) {
            best = squared;
            candidate = enemy;
        }
    }
    // Converting may take an enemy out of the list, so it comes after the scan.
    for (const Hit& hit : hits)
        hit.enemy->BecomeFriendAtAngle(hit.angle, 0);
    return candidate;
}

BasicSwarm* Fighter::ScanSwarms(bool haveCandidate, int& part)
{
    part = -1;
    Level* level = GetLevel();
    if (!level)
        return nullptr;
    const Vector2 at = GetPosition();
    BasicSwarm* chosen = nullptr;
    for (const auto& entry : level->GetSwarms()) {
        BasicSwarm* swarm = entry.item;
        if (m_targetSwarm) {
            // While a swarm is the target, parts in reach are killed in every swarm of the level,
            // and no new candidate is looked for.
            swarm->KillPartsNear(at.x, at.y, m_attackRadius);
        } else if (!haveCandidate && !chosen) {
            // The first swarm with a part in range wins, even if a later one has a nearer part.
            const int found = swarm->FindNearestPart(at.x, at.y, g_vars.FighterSearchEnemyRadius);
            if (found >= 0) {
                chosen = swarm;
                part = found;
            }
        }
    }
    return chosen;
}

void Fighter::Update(float dt)
{
    // Both timers may end slightly below zero, so the code tests for "greater than zero" and not
    // for equality.
    if (m_attackTimer > 0.0f)
        m_attackTimer -= dt;
    if (m_recoilTimer > 0.0f)
        m_recoilTimer -= dt;
    // Set before the base update, so that it sees this frame's values. A radius of 0.345 gives a
    // scale of 0.8625.
    m_maxSpeed = HasTarget() ? kHuntingSpeed : kFollowSpeed;
    m_scale = m_attackRadius * kSizePerRadius;

    Helper::Update(dt);

    Turn(dt);
    // Creatures go before swarms: a candidate found here keeps ScanSwarms from looking for one.
    Creature* candidate = ScanEnemies();
    int candidatePart = -1;
    BasicSwarm* swarmCandidate = ScanSwarms(candidate != nullptr, candidatePart);

    if (HasTarget()) {
        // The scans above may just have converted the creature or killed the part, so a hit ends
        // the attack in the same frame. Running out of time ends it too, hit or not.
        const bool done = (m_targetCreature && m_targetCreature->IsFriend()) ||
                          (m_targetSwarm && !m_targetSwarm->HasPart(m_targetPart)) || !(m_attackTimer > 0.0f);
        if (done) {
            EndAttack();
            m_recoilTimer = RecoilTime;
        } else if (m_charging && (!m_scene || !m_scene->IsPlaying())) {
            // The charge-up is over: the lunge.
            if (m_scene)
                m_scene->PlayMarker("Attack");
            // Clearing the flag also switches AdjustFollowPoint from braking to approaching, which
            // carries the lunge on.
            m_charging = false;
            SetVelocity(GetVelocity() + FiniteUnitOrZero(GetEnemyPosition() - GetSimulatedPosition()) * kLunge);
        }
    }

    if (!HasTarget()) {
        // The indicator fills as the wait runs down: with a delay of 4 and 1 left it shows 0.75.
        const float delay = DelayBetweenAttacks();
        // Without a delay the indicator is simply full.
        ShowIndicator(true, delay > 0.0f ? 1.0f - m_attackTimer / delay : 1.0f);
        if (!(m_attackTimer > 0.0f) && (candidate || swarmCandidate)) {
            if (candidate) {
                m_targetCreature = candidate;
            } else {
                m_targetSwarm = swarmCandidate;
                m_targetPart = candidatePart;
            }
            // From here the timer limits the attack: charge-up and lunge together have 1.5 s.
            m_attackTimer = ChargeTime;
            if (m_scene)
                m_scene->PlayMarker("Charge");
            m_charging = true;
            ShowIndicator(false, 0.0f);
        }
    }
}

void Fighter::DebugDraw()
{
    Helper::DebugDraw();
    DrawDebugCircle(GetPosition(), m_attackRadius, kFighterDebugColour);
}

void Fighter::ForgetObject(GameObject* object)
{
    // Ending the attack drops the pointer to the object, so no later frame can follow it.
    Helper::ForgetObject(object);
    if (!object)
        return;
    if (object == m_targetCreature || object == m_targetSwarm)
        EndAttack();
}

void Fighter::Fields(StateIo& io)
{
    io.Field(m_attackRadius);
    io.Require(std::isfinite(m_attackRadius) && m_attackRadius >= 0.0f, "Fighter attack radius %g is not a radius",
               double(m_attackRadius));
    // Either reference may come back empty; StateLoaded deals with that.
    io.Ref(m_targetCreature);
    io.Ref(m_targetSwarm);
    io.Field(m_targetPart);
    io.Field(m_attackTimer);
    io.Require(std::isfinite(m_attackTimer), "Fighter attack timer %g is not a number", double(m_attackTimer));
    io.Field(m_recoilTimer);
    io.Require(std::isfinite(m_recoilTimer), "Fighter recoil timer %g is not a number", double(m_recoilTimer));
    io.Field(m_charging);
}

void Fighter::StateLoaded()
{
    Helper::StateLoaded();
    // The leftover part index and charge flag must go with the lost target, and the delay starts
    // afresh, because the saved timer was counting the attack.
    if (!HasTarget()) {
        // A target that did not come back: waiting for the next charge.
        if (m_charging || m_targetPart != -1) {
            m_targetPart = -1;
            m_charging = false;
            m_attackTimer = DelayBetweenAttacks();
        }
        return;
    }
    // The animation is started again from the marker that fits the saved phase.
    if (m_scene)
        m_scene->PlayMarker(m_charging ? "Charge" : "Attack");
}
