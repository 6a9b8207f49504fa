/*
 * Runs a helper with two jobs that share one state machine and one target pointer. When the reload
 * is over, Search picks the nearest suitable enemy: one that holds a friend leads to Rescuing and
 * Returning, another to Approaching and Attacking. Both jobs end in Wait, which starts the reload
 * again. m_target is the enemy at first but becomes the freed friend in Returning, and m_timer
 * counts down while Waiting but up while Attacking.
 */
#include "src/Game/Objects/Helpers/Seahorse.h"
#include "src/Game/Objects/Helpers/HelperEmotions.h"

#include "src/Common/GameUtils.h"
#include "src/Common/GameVariables.h"
#include "src/Game/Avatar.h"
#include "src/Game/Creature.h"
#include "src/Game/Level.h"
#include "src/Game/StateIo.h"
#include "src/Game/TileCollision.h"

#include "QelEngine/Common/Graphic.h"

#include <cmath>

QEL_REGISTER_CLASS(Seahorse);

namespace {

using Qel::Vector2;

// The three distances are added to the target's radius and must keep their order. KeepOutOf pushes
// the Seahorse out to 0.2, so an attack reach of 0.2 or less might never be met; the hit reach of
// 0.6 leaves room for a target that drifts off after the attack has begun at 0.4.
constexpr float kKeepOff = 0.2f;
constexpr float kAttackReach = 0.4f;
constexpr float kHitReach = 0.6f;
constexpr float kHitTime = 0.6f;
constexpr float kRefusedReload = 1.0f;
constexpr float kSeahorseHomeRadius = 0.3f;
constexpr float kSeahorseBrake = -3.0f;
constexpr float kSeahorseTurnSpeed = 0.05f;
constexpr uint32_t kSeahorseDebugColour = 0xFFFF8000u;

bool Within(const Vector2& a, const Vector2& b, float distance)
{
    return (a - b).GetSquaredLength() < distance * distance;
}

} // namespace

Seahorse::Seahorse() : SerializableClass("Seahorse")
{
    if (m_scene)
        m_scene->PlayMarker("Normal");
    m_maxSpeed = 4.0f;
    m_scale = 1.0f;
    m_starSpacings[0] = 0.4f;
    // A new Seahorse has to sit through a full reload before its first search.
    m_timer = ReloadTime();
}

Seahorse::~Seahorse() = default;

float Seahorse::ReloadTime() const
{
    return GetListValue(g_vars.SeahorseReloadTime, GetUpgradeLevel());
}

// m_lastHit is kept on purpose: the emotion played after an attack still turns towards it and
// backs away from it.
void Seahorse::Wait(float reload)
{
    m_state = Waiting;
    m_timer = reload;
    m_target = nullptr;
}

// Asked when a target is chosen and not again on the way: from then on an attack is called off
// when the target is gone or has become a friend.
bool Seahorse::IsAttackable(Creature& enemy)
{
    return !enemy.IsInTrain() && !(enemy.GetAttackCooldown() > 0.0f) && enemy.CanShrink() && enemy.GetSpeed() > 0.0f;
}

void Seahorse::PlayEmotion(bool cycle)
{
    static constexpr HelperEmotion kEmotions[] = {{"Emo2", 1.7f}, {"Emo3", 1.7f}, {"Emo4", 0.0f}, {"Emo1", 0.0f}, {"FriendBack", 2.3f}};
    // The turn is shared by every Seahorse.
    static HelperEmotions emotions(kEmotions, 3);
    PlayEmotionFrom(emotions, cycle);
    // An emotion started here has nothing to do with a hit, so the Seahorse turns to -90 degrees
    // instead of towards its last target.
    m_lastHit = nullptr;
}

void Seahorse::Search()
{
    Level* level = GetLevel();
    if (!level)
        return;
    const Vector2 at = GetPosition();
    const float radius = g_vars.SeahorseSearchEnemyRadius;
    // Starting from the squared radius makes one comparison do for both range and nearness. With a
    // radius of 3 it starts at 9; an enemy at distance 2 lowers it to 4, and a later one at 2.5
    // (6.25) is skipped. Of two at the same distance the first is kept.
    float best = radius * radius;
    Creature* chosen = nullptr;
    Creature* held = nullptr;
    for (const auto& entry : level->GetEnemies()) {
        Creature* enemy = entry.item;
        const float squared = (enemy->GetPosition() - at).GetSquaredLength();
        if (!(squared < best))
            continue;
        Creature* friendHeld = enemy->GetCaughtFriend(at.x, at.y);
        const float keepOff = enemy->GetRadius() + kKeepOff;
        // An enemy holding a friend qualifies even when it can't be attacked or is very close.
        // Others must be outside the keep-off circle: with a radius of 0.5, farther than 0.7.
        // Rescues get no other preference, so a nearer attackable enemy wins over a farther
        // holder.
        if (friendHeld || (IsAttackable(*enemy) && squared > keepOff * keepOff)) {
            best = squared;
            chosen = enemy;
            held = friendHeld;
        }
    }
    // The state stays Waiting with the timer run out, so the next Update searches again.
    if (!chosen)
        return;
    m_target = chosen;
    if (held) {
        m_state = Rescuing;
        m_rescuePoint = held->GetPosition();
    } else {
        m_state = Approaching;
    }
}

void Seahorse::GetFollowTarget(Vector2& target, Vector2& targetVelocity, bool& wander)
{
    Helper::GetFollowTarget(target, targetVelocity, wander);
    if (m_state == Returning)
        wander = false;
}

void Seahorse::AdjustFollowPoint(Vector2& acceleration)
{
    // Assigned, not added: the emotion drops whatever acceleration was passed in, then adds a push
    // away from the last target if that is within its radius + 1.
    if (m_state == Waiting && IsPlayingEmotion()) {
        acceleration = GetVelocity() * kSeahorseBrake;
        if (m_lastHit && Within(GetSimulatedPosition(), m_lastHit->GetPosition(), m_lastHit->GetRadius() + 1.0f))
            acceleration += UnitOrZero(GetSimulatedPosition() - m_lastHit->GetPosition()) * 3.0f;
        return;
    }
    if (m_state != Waiting) {
        // Normal after the blow has been struck: Attacking clears m_target and the Seahorse slows
        // down while the animation finishes.
        if (!m_target) {
            acceleration = GetVelocity() * kSeahorseBrake;
            return;
        }
        Vector2 point = m_target->GetPosition();
        if (m_state == Rescuing)
            point = m_rescuePoint;
        else if (m_state == Returning && GetOwner())
            point = GetOwner()->GetPosition();
        acceleration += Approach(point, m_state == Rescuing ? 1.5f : 2.0f, 1.5f);
        return;
    }
    Helper::AdjustFollowPoint(acceleration);
}

void Seahorse::Update(float dt)
{
    const int level = GetUpgradeLevel();
    switch (m_state) {
    case Waiting:
        // The step that uses up the timer does not search yet: with 0.05 left and a dt of 0.1 it
        // ends at -0.05, and the search comes in the next Update.
        if (m_timer > 0.0f)
            m_timer -= dt;
        else
            Search();
        break;
    case Approaching:
        if (!m_target || m_target->IsFriend()) {
            Wait(ReloadTime());
        } else if (Within(GetPosition(), m_target->GetPosition(), m_target->GetRadius() + kAttackReach)) {
            if (m_scene)
                m_scene->PlayMarker("Attack");
            // Starts at 0.1, not 0, so the blow falls once a little more than 0.5 has been added
            // and the timer passes 0.6.
            m_timer = 0.1f;
            m_state = Attacking;
            // Held large through the attack; Attacking puts it back to 2.0 when it ends.
            m_visibleHalfSize = 500.0f;
        }
        break;
    case Attacking:
        // An attack has two parts. With a target, the timer runs up to the blow; without one, it
        // waits for the animation to stop and then goes back to Waiting. A target lost or
        // befriended before the blow goes straight to the second part.
        if (!m_target || m_target->IsFriend()) {
            if (!m_scene || !m_scene->IsPlaying()) {
                Wait(ReloadTime());
                m_visibleHalfSize = 2.0f;
                PlayEmotionMarker("Emo1", 1.2f);
            }
        } else {
            m_timer += dt;
            if (m_timer > kHitTime) {
                // The distance is checked again at the moment of the blow, so a target that got
                // away isn't shrunk. The attack is used up either way, and the target still
                // becomes m_lastHit.
                if (Within(GetPosition(), m_target->GetPosition(), m_target->GetRadius() + kHitReach)) {
                    m_target->Shrink(level);
                    if (m_scene)
                        if (Qel::Actor* hit = m_scene->FindChild("Hit", false))
                            hit->PlayFromFrame(0);
                }
                m_lastHit = m_target;
                m_target = nullptr;
            }
        }
        break;
    case Rescuing: {
        // Asked again on each step, because the holder may have lost the friend or vanished
        // meanwhile. Then a short wait of 1.0 replaces the full reload.
        Creature* held = m_target ? m_target->GetCaughtFriend(GetPosition().x, GetPosition().y) : nullptr;
        if (!held) {
            Wait(kRefusedReload);
            break;
        }
        // The friend can move with its holder. The point is not kept in a checkpoint either, so a
        // restored rescue gets it here, before Helper::Update.
        m_rescuePoint = held->GetPosition();
        if (Within(GetPosition(), held->GetPosition(), held->GetRadius() + kKeepOff)) {
            // The holder may refuse; the friend goes to the carrier just when it agrees.
            if (m_target->ReleaseCaughtFriend(held)) {
                m_state = Returning;
                m_carrier.PickUp(*held);
                // From here on the target is the friend, so if it leaves the level ForgetObject
                // clears the pointer and Returning ends.
                m_target = held;
                if (held->GetScene())
                    held->GetScene()->PlayMarker("Attached");
                if (m_scene)
                    m_scene->PlayMarker("RescuingFriend");
            } else {
                Wait(kRefusedReload);
            }
        }
        break;
    }
    case Returning: {
        // Without its friend it goes back to waiting; without an owner it keeps the friend.
        if (!m_target) {
            Wait(ReloadTime());
            break;
        }
        if (m_carrier.Deliver(*this, kSeahorseHomeRadius)) {
            Wait(ReloadTime());
            PlayEmotionMarker("FriendBack", 2.3f);
            m_lastHit = nullptr;
        }
        break;
    }
    default: break;
    }

    Helper::Update(dt);

    if (m_state == Waiting && IsPlayingEmotion()) {
        if (m_lastHit)
            RotateTowardsAngle(m_facing, AngleFromVectorStepwise(m_lastHit->GetPosition() - GetPosition()) - 90.0f,
                               40.0f, 2.0f, dt);
        else
            RotateTowardsAngle(m_facing, -90.0f, 30.0f, 2.0f, dt);
    } else if ((m_state == Approaching || m_state == Attacking) && m_target) {
        RotateTowardsAngle(m_facing, AngleFromVectorStepwise(m_target->GetPosition() - GetPosition()) - 90.0f, 30.0f,
                           3.0f, dt);
        // Comes after Helper::Update so that it corrects the position and velocity of this step.
        KeepOutOf(*m_target);
    } else if (GetVelocity().GetLength() > kSeahorseTurnSpeed) {
        RotateTowardsAngle(m_facing, AngleFromVectorStepwise(GetVelocity()), 30.0f, 3.0f, dt);
    }
    m_carrier.Follow(GetPosition(), m_facing, dt);
}

void Seahorse::KeepOutOf(Creature& target)
{
    // Onto the circle of the target's radius + 0.2, without the part of the velocity (relative to
    // the target's) that goes into it. Right on its centre there is no way out to take.
    const Vector2 away = GetSimulatedPosition() - target.GetPosition();
    // With a target radius of 0.5 the reach is 0.7: a Seahorse 0.4 from the centre is moved out to
    // 0.7 in the same direction.
    const float reach = target.GetRadius() + kKeepOff;
    const float distance = away.GetLength();
    if (!(distance < reach) || !(distance > 0.0f))
        return;
    const Vector2 normal = away * (1.0f / distance);
    SetSimulatedPosition(target.GetPosition() + normal * reach);
    // Working relative to the target and adding its velocity back lets the Seahorse keep up with a
    // moving target along the circle.
    Vector2 relative = GetVelocity() - target.GetVelocity();
    RemoveNormalComponent(relative, normal, 1.0f);
    SetVelocity(relative + target.GetVelocity());
}

void Seahorse::QueueRender(RenderQueue& renderQueue, LightQueue& lightQueue, const Qel::Aabb2& view)
{
    Helper::QueueRender(renderQueue, lightQueue, view);
    m_carrier.Draw(renderQueue, lightQueue, view);
}

void Seahorse::DebugDraw()
{
    Helper::DebugDraw();
    DrawDebugCircle(GetPosition(), 0.2f, kSeahorseDebugColour);
}

// The state is left as it is; the null checks in Update see the missing target and end the job on
// the next step.
void Seahorse::ForgetObject(GameObject* object)
{
    Helper::ForgetObject(object);
    // A friend riding in the train leaves it with the level.
    m_carrier.ForgetObject(object);
    if (object && object == m_target)
        m_target = nullptr;
    if (object && object == m_lastHit)
        m_lastHit = nullptr;
}

void Seahorse::Fields(StateIo& io)
{
    io.Field(m_state);
    io.Require(m_state >= Waiting && m_state <= Returning, "Seahorse state %d is outside 0..4", int(m_state));
    io.Ref(m_target);
    io.Field(m_timer);
    io.Require(std::isfinite(m_timer), "Seahorse reload timer %g is not a number", double(m_timer));
    m_carrier.Fields(io);
}

void Seahorse::StateLoaded()
{
    Helper::StateLoaded();
    m_carrier.StateLoaded();
    // A target that did not come back: waiting again.
    if (m_state != Waiting && !m_target)
        Wait(0.0f);
    // Has to follow the fallback above, which may have set Waiting. The animation is started again
    // because the end of an attack is judged by whether it still plays.
    if (m_state == Attacking && m_scene)
        m_scene->PlayMarker("Attack");
}

void Seahorse::Dismiss()
{
    // The friend is handed over before Wait clears m_target, which in Returning points to that
    // friend.
    m_carrier.HandOver(GetOwner());
    if (m_state == Returning)
        Wait(ReloadTime());
}
