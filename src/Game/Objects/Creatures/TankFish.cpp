/*
 * Runs an enemy that circles the avatar at a set distance, aims, charges in a straight line and is
 * stunned when it hits something solid. Each frame DoAI advances the state, moves the body in
 * fixed steps, settles contacts with other creatures and then turns the heading; the middle two
 * can end the frame early. Motion is the sum of two vectors: m_velocity, its own swimming, and
 * m_push, outside impulses that fade by themselves. Physics works on m_motion, and the object's
 * position is only the drawn result. In FriendState all this is left to Creature.
 */
#include "src/Game/Objects/Creatures/TankFish.h"

#include "src/Common/GameUtils.h"
#include "src/Common/GameVariables.h"
#include "src/Common/PlaceableClasses.h"
#include "src/Game/Avatar.h"
#include "src/Game/Blocker.h"
#include "src/Game/GameScreenHooks.h"
#include "src/Game/Level.h"
#include "src/Game/StateIo.h"
#include "src/Game/TileCollision.h"

#include <cmath>

using Qel::Vector2;

namespace {

constexpr float kTankFishRadius = 0.5f;
constexpr float kTankFishVisualExtent = 3.0f;
constexpr float kChargeExtent = 10.0f;
constexpr float kAimTolerance = 15.0f;
constexpr float kTankFishRecoverTime = 0.5f;
// A stunned tank fish keeps turning for this long, then holds its heading.
constexpr float kStunTurnTime = 0.3f;
// Compared with a squared length, so the push must be longer than 0.2.
constexpr float kTankFishBumpPush = 0.04f;
// Applied once per fixed step, not per second: after 100 steps about 37% of a push is left.
constexpr float kTankFishPushKeep = 0.99f;
constexpr float kRebound = 1.3f;

} // namespace

TankFish::TankFish()
{
    SetRadius(kTankFishRadius);
    SetReferenceRadius(kTankFishRadius);
    SetVisualExtent(kTankFishVisualExtent);
    m_rotationOffset = 0.0f;
    SetScene(CreateCharacter("Tank"));
    PlayAnimation("Normal");
}

void TankFish::Spawn()
{
    // Steps moves m_motion and not the object, so it has to start from the placed position.
    m_motion.Reset(GetPosition());
    Creature::Spawn();
    m_spawned = true;
}

// Outside events ------------------------------------------------------------------------------------

bool TankFish::IsWeakerThanAvatar(const Avatar& avatar) const
{
    return m_state == Stunned && avatar.HasFriends();
}

void TankFish::ApplyImpulse(float dx, float dy)
{
    m_push += Vector2(dx, dy);
    // The impulse takes over from its own swimming. An aim or a charge is broken off into
    // recovery, but a stun runs its full time.
    m_velocity = Vector2(0.0f, 0.0f);
    if (m_state == Aiming || m_state == Charging) {
        PlayAnimation("Normal");
        m_stateTimer = 0.0f;
        m_state = Recovering;
        SetVisualExtent(kTankFishVisualExtent);
    }
}

void TankFish::HurtAvatar(Avatar& avatar)
{
    // A fish that is being shoved hurts by the shove, not by its own attack, and its state stays
    // as it is.
    if (m_push.GetSquaredLength() > kTankFishBumpPush) {
        CheckBumpHurt(m_push, avatar);
        return;
    }
    const bool charging = m_state == Charging;
    avatar.HitByEnemy(this, charging ? g_vars.TankAttackPunchFactor : 1.0f);
    if (!charging)
        return;
    // Points from the avatar to the fish; both motions lose their part along it, so the fish stops
    // driving into the avatar.
    const Vector2 n = (GetPosition() - avatar.GetPosition()).GetNormalized();
    RemoveNormalComponent(m_velocity, n, 1.0f);
    RemoveNormalComponent(m_push, n, 1.0f);
    m_state = Recovering;
    m_stateTimer = 0.0f;
    PlayAnimation("Attack2");
    // Only a charge that lands starts this wait; one that times out or ends in a stun does not.
    m_chargeCooldown = g_vars.TankTimeBetweenAttacks;
    SetVisualExtent(kTankFishVisualExtent);
}

void TankFish::ResetSize()
{
    // From here DoAI hands over to Creature, and Fields accepts this state only for a friend.
    m_state = FriendState;
    InvalidatePath();
    Creature::ResetSize();
    m_rotationOffset = 90.0f;
}

// Behaviour -----------------------------------------------------------------------------------------

void TankFish::UpdateState(float dt, const Avatar& avatar, bool ignoring)
{
    const float ring = avatar.GetOrbitRadius();
    switch (m_state) {
    case Keeping: {
        if (ignoring || m_chargeCooldown > 0.0f)
            break;
        const float q = (avatar.GetPosition() - GetPosition()).GetSquaredLength();
        const float inner = ring + RingDistance;
        const float outer = ring + BandDistance;
        // Aiming starts only strictly inside the band between the two distances, compared as
        // squares to spare a root.
        if (!(q > inner * inner && q < outer * outer))
            break;
        // The probe starts and ends at the same point, so this asks whether the fish already
        // touches a wall; if so, it does not begin to aim.
        Vector2 probe = m_motion.GetPosition();
        Vector2 normal;
        if (ResolveCircleCollision(this, probe.x, probe.y, probe, GetRadius(), normal, *GetLevel()))
            break;
        PlayAnimation("FindUs");
        m_state = Aiming;
        break;
    }
    case Aiming:
        // Both must hold: the aiming animation has finished and the avatar is within 15 degrees of
        // the heading.
        if (IsSceneStopped() &&
            std::fabs(AngleDifference(GetHeading(), AngleFromVector(avatar.GetPosition() - GetPosition()))) <
                kAimTolerance) {
            PlayAnimation("Attack1");
            // Given once. Steps neither damps nor limits a charging fish, so this speed lasts
            // until the charge ends.
            m_velocity += VectorFromAngle(GetHeading()) * (g_vars.TankAttackSpeed * GetSpeed());
            m_stateTimer = 0.0f;
            m_state = Charging;
            SetVisualExtent(kChargeExtent);
        }
        break;
    case Charging:
        m_stateTimer += dt;
        if (m_stateTimer > ChargeTime) {
            PlayAnimation("Normal");
            // The ordinary speed limit applies again from the next step, which cuts off what is
            // left of the charge speed.
            m_state = Keeping;
            SetVisualExtent(kTankFishVisualExtent);
        }
        break;
    case Stunned:
        m_stateTimer += dt;
        if (m_stateTimer > g_vars.TankStunningTime) {
            PlayAnimation("Normal");
            m_stateTimer = 0.0f;
            m_state = Recovering;
            SetVisualExtent(kTankFishVisualExtent);
        }
        break;
    case Recovering:
        m_stateTimer += dt;
        if (m_stateTimer > kTankFishRecoverTime) {
            // A small start along the held heading, so that it does not resume from rest.
            m_velocity += VectorFromAngle(GetHeading());
            m_state = Keeping;
        }
        break;
    default:
        break;
    }
}

void TankFish::Stun(const Vector2& normal, float into)
{
    m_state = Stunned;
    m_stateTimer = 0.0f;
    PlayAnimation("Smack");
    // The caller has already removed the inward part, so this alone sets the bounce: an into of -2
    // gives 2.6 away from the surface.
    if (into < 0.0f)
        m_velocity += normal * (-kRebound * into);
}

bool TankFish::Steps(float dt, const Avatar& avatar, bool ignoring)
{
    const Level& level = *GetLevel();
    // The wall force is sampled here once and used for all steps of the frame. It is also the
    // place to return to if a blocker crushes the fish.
    const Vector2 frameStart = m_motion.GetPosition();
    Vector2 base(0.0f, 0.0f);
    if (m_state == Keeping)
        base = GetSmoothWallNormal(frameStart.x, frameStart.y, level) * 0.4f;
    else if (m_state == Aiming)
        base = GetWallRepulsion(frameStart.x, frameStart.y, level) * 1.4f;
    const float ring = avatar.GetOrbitRadius() + RingDistance;

    for (int steps = m_motion.TakeSteps(dt); steps > 0; --steps) {
        const Vector2 from = m_motion.GetPosition();
        Vector2 force = base;
        if (m_state == Keeping && !ignoring) {
            // A spring that holds it on the ring round the avatar.
            const Vector2 d = avatar.GetPosition() - from;
            // With a ring of 3, a distance of 4 pulls towards the avatar with 2, and a distance of
            // 2.5 pushes away with 1.
            force += d.GetNormalized() * ((d.GetLength() - ring) * 2.0f);
        }
        const float damping = m_state == Aiming ? 2.0f : m_state == Stunned ? 1.0f : m_state == Charging ? 0.0f : 0.5f;
        force -= m_velocity * damping;
        m_velocity += force * FixedStepMotion::Step;
        if (m_state != Charging)
            m_velocity = ClampLength(m_velocity, GetSpeed() * g_vars.TankDefaultMaxSpeed);

        Vector2 next = from + (m_velocity + m_push) * FixedStepMotion::Step;
        Vector2 normal(0.0f, 0.0f);
        Blocker* crusher = nullptr;
        // A charge hands over the start of the step as well as its end; slower states test the end
        // only.
        const bool contact =
            m_state == Charging
                ? ResolveCircleCollision(this, from.x, from.y, next, GetRadius(), normal, level, &crusher)
                : CollideCircleWithTiles(next, GetRadius(), normal, level, &crusher);
        if (contact) {
            // Taken from the swimming velocity alone, so a push does not strengthen the rebound.
            // Stun changes m_state, and any steps left in this frame already use the stunned
            // damping and the speed limit.
            const float into = RemoveNormalComponent(m_velocity, normal, 1.0f);
            RemoveNormalComponent(m_push, normal, 1.0f);
            if (m_state == Charging)
                Stun(normal, into);
        }
        m_motion.MoveTo(next);
        m_push *= kTankFishPushKeep;
        if (crusher) {
            // Put back first, so that it becomes a friend where the frame began. The false result
            // keeps DoAI from writing a position or heading over the new friend.
            SetPosition(frameStart);
            BecomeFriend(0, crusher, -1.0f);
            GameScreenHooks::UnlockAchievementAnywhere(AchievementWallsOfJericho);
            return false;
        }
    }
    return true;
}

bool TankFish::MeetCreatures()
{
    const float own = GetRadius();
    for (const auto& entry : GetLevel()->GetEnemies()) {
        Creature* other = entry.item;
        if (other == this || other->IsInTrain())
            continue;
        const float reach = own + other->GetRadius();
        // Points from the other creature to this one, so a negative speed along it means closing
        // in.
        const Vector2 d = m_motion.GetPosition() - other->GetPosition();
        if (!(d.GetSquaredLength() < reach * reach))
            continue;
        const Vector2 n = d.GetNormalized();
        const bool big = other->GetRadius() >= BigShare * own;
        if (m_state == Charging) {
            if (other->IsCoolingDown())
                continue;
            if (!big) {
                // Knocked aside into a friend; the charge goes on, a little slowed by the mass.
                const float along = m_velocity.Dot(n);
                if (along < 0.0f && own > 0.0f) {
                    const float share = other->GetRadius() * other->GetRadius() / (own * own);
                    // With radii 0.5 and 0.25 the share is 0.25; closing at 4 adds 0.8 against the
                    // motion and leaves 3.2.
                    m_velocity += n * (share * along * -0.8f);
                }
                other->BecomeFriendAtAngle(std::atan2(-n.y, -n.x), 0);
                // Leaves at once, so the enemy list is not walked further after a conversion.
                return true;
            }
            other->OnTailHit();
            other->SetAttackCooldown(0.3f);
            // The closing speed, push included, read before the lines below remove it. Half goes
            // to the other creature: closing at 4 gives it an impulse of 2 away from the fish.
            const float s = (m_velocity + m_push).Dot(n * -1.0f);
            if (other->IsPushable() && s > 0.0f) {
                const Vector2 impulse = n * (-s * 0.5f);
                other->ApplyImpulse(impulse.x, impulse.y);
            }
            const float into = RemoveNormalComponent(m_velocity, n, 1.0f);
            RemoveNormalComponent(m_push, n, 1.0f);
            Stun(n, into);
            return false;
        }
        if (big) {
            RemoveNormalComponent(m_velocity, n, 1.0f);
            RemoveNormalComponent(m_push, n, 1.0f);
            // Moves it out until the two circles just touch. Small creatures are ignored unless it
            // is charging.
            m_motion.Correct(other->GetPosition() + n * reach);
        }
    }
    return true;
}

void TankFish::Face(float dt, const Avatar& avatar)
{
    float heading = GetHeading();
    if (m_state == Aiming) {
        RotateTowardsAngle(heading, AngleFromVector(avatar.GetPosition() - m_motion.GetPosition()), 100.0f, 2.5f, dt);
    } else if (m_state == Recovering || (m_state == Stunned && m_stateTimer > kStunTurnTime)) {
        // A recovering fish holds its heading, which is also the direction in which it will set
        // off again.
        return;
    } else if (m_velocity.GetSquaredLength() > 0.0025f) {
        RotateTowardsAngle(heading, AngleFromVector(m_velocity), 30.0f, 3.0f, dt);
    }
    SetHeading(heading);
}

void TankFish::DoAI(float dt)
{
    if (m_state == FriendState) {
        Creature::DoAI(dt);
        return;
    }
    const Avatar* avatar = GetLevel()->GetAvatar();
    // Without an avatar nothing advances, not even the cooldown.
    if (!avatar)
        return;
    const bool ignoring = avatar->IsHiddenFromEnemies() || !m_spawned;
    if (m_chargeCooldown > 0.0f)
        m_chargeCooldown -= dt;
    UpdateState(dt, *avatar, ignoring);
    if (!Steps(dt, *avatar, ignoring))
        return;
    // After a stun by a big creature, drawing the new position and turning wait for the next
    // frame.
    if (!MeetCreatures())
        return;
    SetPosition(m_motion.GetDrawnPosition());
    Face(dt, *avatar);
}

// Drawing and state ---------------------------------------------------------------------------------

void TankFish::DebugDraw()
{
    Creature::DebugDraw();
    if (IsFriend() || !IsInLevel() || !GetLevel()->GetAvatar())
        return;
    const float ring = GetLevel()->GetAvatar()->GetOrbitRadius();
    // The two circles bound the band in which Keeping may turn into Aiming.
    DrawDebugCircle(GetPosition(), ring + RingDistance, 0x80FF8040u);
    DrawDebugCircle(GetPosition(), ring + BandDistance, 0x80FF4040u);
}

void TankFish::Fields(StateIo& io)
{
    io.Field(m_state);
    io.Require(m_state >= Keeping && m_state <= FriendState, "a tank fish in state %d", m_state);
    // Friend and state must agree both ways, since DoAI picks its whole behaviour by the state
    // alone.
    io.Require((m_state == FriendState) == IsFriend(), "a tank fish in state %d for a %s", m_state,
               IsFriend() ? "friend" : "enemy");
    io.Field(m_stateTimer);
    io.Field(m_chargeCooldown);
    io.Field(m_velocity);
    io.Field(m_push);
    m_motion.PositionFields(io);
    const Vector2& position = m_motion.GetPosition();
    const Vector2& previous = m_motion.GetPreviousPosition();
    for (const float value : {m_stateTimer, m_chargeCooldown, m_velocity.x, m_velocity.y, m_push.x, m_push.y,
                              position.x, position.y, previous.x, previous.y})
        io.Require(std::isfinite(value), "a tank fish value of %g", double(value));
    m_motion.PendingField(io, "a tank fish step pending for %g s");
}

void TankFish::StateLoaded()
{
    Creature::StateLoaded();
    // Without this a fish read back would go on ignoring the avatar.
    m_spawned = true;
    if (m_state == Aiming)
        PlayAnimation("FindUs");
    else if (m_state == Charging)
        PlayAnimation("Attack1");
    else if (m_state == Stunned)
        PlayAnimation("Smack");
}

QEL_REGISTER_CLASS(TankFish);
PELAMIRA_PLACEABLE_CLASS(TankFish, 200);
