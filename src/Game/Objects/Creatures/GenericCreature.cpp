/*
 * Steers a creature in fixed time steps. DoAI picks an attitude towards the avatar, gathers the
 * forces from walls and neighbours once per frame, runs Step as often as the frame time calls for,
 * and then sets the drawn position and the heading. Step gets its acceleration from
 * StepAcceleration, caps the velocity and moves m_motion, which holds the steering's own position
 * beside the drawn one. Outside pushes go into m_impulse, which the cap does not touch. Friends
 * are left to the base class and stay out of the level's list of generic creatures.
 */
#include "src/Game/Objects/Creatures/GenericCreature.h"

#include "src/Common/GameUtils.h"
#include "src/Common/GameVariables.h"
#include "src/Game/Avatar.h"
#include "src/Game/Blocker.h"
#include "src/Game/GameScreenHooks.h"
#include "src/Game/Level.h"
#include "src/Game/LevelSpatialIndex.h"
#include "src/Game/StateIo.h"
#include "src/Game/TileCollision.h"

#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/StringUtils.h"

#include <algorithm>
#include <cmath>

using Qel::Vector2;

namespace {

// Damping of every state but the free one.
constexpr float kHeldDamping = 1.5f;
// The impulse loses this share per step.
constexpr float kImpulseKeep = 0.99f;
// Below this the radius a train bullet leaves makes a friend.
constexpr float kGenericCreatureConvertRadius = 0.23f;
constexpr float kGenericCreatureTailHitShrink = 0.01f;
// Neighbours this close calm each other down for a second.
constexpr float kCalmDistance = 0.2f;
constexpr float kNeighbourReachFactor = 2.5f;
constexpr float kNeighbourForce = 3.0f;

bool IsNaN(const Vector2& v)
{
    return std::isnan(v.x) || std::isnan(v.y);
}

} // namespace

GenericCreature::GenericCreature() : m_attackAcceleration(g_vars.GenericAttackAcceleration) {}

// m_motion keeps its own position and DoAI draws from it, so a change to the object's position
// alone would be overwritten by the next steering.
void GenericCreature::PlaceAt(const Vector2& position)
{
    SetPosition(position);
    m_motion.Reset(position);
    SpatialAreaChanged();
}

// Level membership ---------------------------------------------------------------------------------

void GenericCreature::JoinGenericList(Level* level)
{
    // AddedToLevel and AddToHelperTargets can both get here for the same creature; the flag keeps
    // it from being listed twice.
    if (m_inGenericList || IsFriend())
        return;
    level->GetGenericCreatures().Add(this);
    m_inGenericList = true;
}

void GenericCreature::LeaveGenericList(Level* level)
{
    if (!m_inGenericList)
        return;
    level->GetGenericCreatures().Remove(this);
    m_inGenericList = false;
}

void GenericCreature::Spawn()
{
    m_motion.Reset(GetPosition());
    SpatialAreaChanged();
    Creature::Spawn();
}

void GenericCreature::AddedToLevel(Level* level)
{
    Creature::AddedToLevel(level);
    if (IsActivated())
        JoinGenericList(level);
}

void GenericCreature::RemovedFromLevel(Level* level)
{
    LeaveGenericList(level);
    Creature::RemovedFromLevel(level);
}

void GenericCreature::AddToHelperTargets(GameObject* object)
{
    Creature::AddToHelperTargets(object);
    JoinGenericList(GetLevel());
}

// From here on DoAI treats the creature as a friend, so it also has to leave the list, which
// friends may not join.
void GenericCreature::ResetSize()
{
    if (IsInLevel())
        LeaveGenericList(GetLevel());
    m_state = FriendState;
    ResetMotion();
    Creature::ResetSize();
}

// Outside forces ------------------------------------------------------------------------------------

bool GenericCreature::OnTailHit()
{
    if (IsFriend())
        return true;
    ShrinkFromBullet(kGenericCreatureTailHitShrink, kGenericCreatureConvertRadius);
    return true;
}

// The impulse is kept apart from the velocity, so neither the speed cap nor the damping slows it.
// It loses one percent per step and is halved after about 69 steps. The steering starts again from
// rest.
void GenericCreature::ApplyImpulse(float dx, float dy)
{
    m_impulse += Vector2(dx, dy);
    m_velocity = Vector2(0.0f, 0.0f);
}

// An excitement of 0.5 doubles the speed cap in StepAcceleration at first and fades within half a
// second. That leaves more room for the kick of twice the creature's speed, which goes away from
// the avatar if weaker is set and towards it if not.
void GenericCreature::OnAvatarProximity(Avatar& avatar, bool weaker)
{
    if (!avatar.IsHiddenFromEnemies() && !(m_calmTimer > 0.0f)) {
        m_excitementTimer = 0.5f;
        const Vector2 away = (m_motion.GetPosition() - avatar.GetPosition()).GetNormalized();
        m_velocity += away * (GetSpeed() * (weaker ? 1.0f : -1.0f) * 2.0f);
    }
    Creature::OnAvatarProximity(avatar, weaker);
}

// The threshold is a squared length: an impulse counts as a throw above 0.2, and one of 1 stays
// above that for 160 steps.
void GenericCreature::HurtAvatar(Avatar& avatar)
{
    // Thrown against the avatar, the creature is the one that gets hurt.
    if (m_impulse.GetSquaredLength() > 0.04f)
        CheckBumpHurt(m_impulse, avatar);
    else
        Creature::HurtAvatar(avatar);
}

// Attitude and neighbours ---------------------------------------------------------------------------

int GenericCreature::GetAttitude(const Avatar& avatar)
{
    // The level keeps an enemy's summonable flag as its line of sight to the avatar.
    if (m_state != Free || m_calmTimer > 0.0f || avatar.IsHiddenFromEnemies() || !IsSummonable())
        return Neutral;
    return IsWeakerThanAvatar(avatar) ? Flee : Attack;
}

// Stricter than an Attack attitude: a creature that is cooling down is not charging, although
// GetAttitude may still answer Attack.
bool GenericCreature::IsCharging(const Avatar& avatar) const
{
    if (m_state != Free || m_calmTimer > 0.0f || IsCoolingDown() || IsWeakerThanAvatar(avatar) || !IsInLevel())
        return false;
    // It sees the avatar: the line to it is free (the level keeps that for the creatures awake a
    // creature at a time).
    const Vector2 from = GetPosition(), to = avatar.GetPosition();
    return !MovementBlockedByGrid(from.x, from.y, to.x, to.y, *GetLevel());
}

// Neighbours push this creature away, the harder the closer they are. With radii of 0.2 each the
// reach is 1, and at a distance of 0.6 the push is (1 - 0.6) * 3 = 1.2. The calm timer set here
// makes GetAttitude answer Neutral from the next frame on, as this frame's attitude is already
// taken.
void GenericCreature::AddNeighbourForce(Vector2& acceleration, const Avatar& /*avatar*/, int /*attitude*/)
{
    const Vector2& own = m_motion.GetPosition();
    // Only creatures within the calm distance or the reach of the two radii count.
    const float nearest = std::max(kCalmDistance, std::fabs(GetRadius()) * kNeighbourReachFactor);
    LevelSpatialIndex& index = GetLevel()->GetSpatialIndex();
    index.VisitGenericCreaturesNear(own, nearest, kNeighbourReachFactor, [&](GenericCreature& near) {
        GenericCreature* other = &near;
        if (other == this || other->GetState() == Dead)
            return true;
        const Vector2 e = own - other->m_motion.GetPosition();
        const float q = e.GetSquaredLength();
        if (q < kCalmDistance * kCalmDistance)
            m_calmTimer = 1.0f;
        const float reach = (GetRadius() + other->GetRadius()) * kNeighbourReachFactor;
        // At a distance of 0.01 or less there is hardly a direction to push in, and at zero the
        // division by length would give NaN.
        if (q < reach * reach && q > 0.01f * 0.01f) {
            const float length = std::sqrt(q);
            acceleration += e * ((reach - length) * kNeighbourForce / length);
        }
        return true;
    });
}

// Steering ------------------------------------------------------------------------------------------

Vector2 GenericCreature::Checked(const Vector2& value, const char* format)
{
    if (!IsNaN(value))
        return value;
    TraceOnce(format);
    return Vector2(0.0f, 0.0f);
}

// One flag covers every message, so a creature reports the first NaN it meets and stays silent
// about later ones.
void GenericCreature::TraceOnce(const char* format)
{
    if (m_nanTraced)
        return;
    m_nanTraced = true;
    Qel::Trace(Qel::Sprintf(format, GetClassInfo()->GetName().c_str()));
}

void GenericCreature::Update(float dt)
{
    m_excitementTimer = std::max(0.0f, m_excitementTimer - dt);
    m_calmTimer = std::max(-1.0f, m_calmTimer - dt);
    Creature::Update(dt);
}

Vector2 GenericCreature::StepAcceleration(const Vector2& basic, const Avatar& avatar, int attitude,
                                          float& maxSpeed) const
{
    const Vector2& position = m_motion.GetPosition();
    const Vector2 d = position - avatar.GetPosition();
    const bool movingAway = m_velocity.Dot(d) > 0.0f;
    const float speed = GetSpeed();
    const float excitement = 1.0f + 2.0f * m_excitementTimer;
    maxSpeed = excitement * g_vars.GenericMaxSpeed * speed * (attitude == Flee ? 0.8f : 1.0f);

    Vector2 a = basic;
    const float repeat = g_vars.GenericRepeatAttackRadius;
    // Having passed the avatar, the creature is not pulled back while it is still inside the
    // repeat radius, so an attack carries on past its target.
    const bool coasting = movingAway && d.GetSquaredLength() < repeat * repeat;
    if (attitude == Attack && !IsCoolingDown() && !coasting) {
        Vector2 t = avatar.GetPosition() - position;
        const float r = avatar.GetOrbitRadius() + m_contactMargin;
        const float length = t.GetLength();
        const Vector2 direction = t.GetNormalized();
        // The pull grows with the distance left to the contact ring: 3 units away with a ring of
        // 1, it is 2 times m_attackAcceleration. The thrust is the same at every distance outside
        // the ring.
        if (length > r) {
            if (r > 0.01f)
                t = direction * (length - r);
            a += t * m_attackAcceleration;
            if (m_attackThrust > 0.01f)
                a += direction * m_attackThrust;
        } else {
            // Inside the contact ring it brakes its approach.
            const float closing = m_velocity.Dot(direction);
            if (closing > 0.1f)
                a -= direction * (closing * 0.7f);
        }
    } else if (attitude == Flee) {
        const float distance = d.GetLength();
        // Beyond FleeDistance the factor turns negative and draws the creature back.
        a += d.GetNormalized() * ((FleeDistance - distance) * g_vars.GenericRunAwayAcceleration);
        if (distance < g_vars.GenericFastRunAwayRadius)
            maxSpeed = excitement * g_vars.GenericFastRunAwayMaxSpeed * speed * 0.8f;
    }
    a *= m_accelerationScale;
    if (attitude == Attack && movingAway) {
        // It swings straight out and back: the sideways motion is damped.
        const Vector2 n = d.GetNormalized();
        const Vector2 p(-n.y, n.x);
        a -= p * m_velocity.Dot(p);
    }
    // Taken off after the scaling, so m_accelerationScale does not change the damping. Outside the
    // free state the attitude is Neutral and basic is zero, which leaves this as the whole
    // acceleration: the creature coasts to a stop.
    a -= m_velocity * (m_state == Free ? m_freeDamping : kHeldDamping);
    return a;
}

bool GenericCreature::Step(const Vector2& basic, const Avatar& avatar, int attitude, Blocker*& crusher)
{
    float maxSpeed = 0.0f;
    const Vector2 a = Checked(StepAcceleration(basic, avatar, attitude, maxSpeed), "Got NaN acceleration in %s\n");
    m_velocity += a * FixedStepMotion::Step;
    const float speed = m_velocity.GetLength();
    // Shortens the velocity but keeps its direction: 6 under a cap of 4 is scaled by 2/3. The
    // impulse is added after this, so a throw can exceed the cap.
    if (speed > maxSpeed && speed > 0.0f)
        m_velocity *= std::max(0.0f, maxSpeed) / speed;
    m_velocity = Checked(m_velocity, "Got NaN velocity in %s\n");

    Vector2 position = m_motion.GetPosition() + (m_velocity + m_impulse) * FixedStepMotion::Step;
    Vector2 normal(0.0f, 0.0f);
    Blocker* squeezer = nullptr;
    if (CollideCircleWithTiles(position, GetRadius(), normal, *GetLevel(), &squeezer)) {
        RemoveNormalComponent(m_velocity, normal, 1.0f);
        CheckWallHurt(m_impulse, normal.x, normal.y);
    }
    // A NaN position would spread into later steps, so the creature goes back to its previous
    // position, or to the origin if that is NaN too.
    if (IsNaN(position)) {
        Vector2 previous = m_motion.GetPreviousPosition();
        if (IsNaN(previous)) {
            TraceOnce("Got NaN position and prevposition in %s\n");
            previous = Vector2(0.0f, 0.0f);
            m_motion.Restore(m_motion.GetPosition(), previous, m_motion.GetAccumulator());
        } else {
            TraceOnce("Got NaN position in %s\n");
        }
        position = previous;
    }
    m_motion.MoveTo(position);
    m_impulse *= kImpulseKeep;
    if (squeezer)
        crusher = squeezer;
    return squeezer != nullptr;
}

// An aiming creature turns to the avatar, a free one to its velocity, but only above a speed of
// 0.05 (0.0025 squared), since the direction of a tiny velocity means little. In other states the
// heading stays.
void GenericCreature::Face(const Avatar& avatar, float dt)
{
    float heading = GetHeading();
    if (m_state == Aiming) {
        const Vector2 d = avatar.GetPosition() - GetPosition();
        RotateTowardsAngle(heading, AngleFromVector(d), 100.0f, 2.1f, dt);
    } else if (m_state == Free && m_velocity.GetSquaredLength() > 0.0025f) {
        RotateTowardsAngle(heading, AngleFromVector(m_velocity), 30.0f, 3.0f, dt);
    }
    SetHeading(heading);
}

void GenericCreature::DoAI(float dt)
{
    if (m_state < Free || m_state > FriendState)
        return;
    if (m_state == FriendState) {
        Creature::DoAI(dt);
        return;
    }
    Level* level = GetLevel();
    const Avatar* avatar = level->GetAvatar();
    if (!avatar)
        return;
    const int attitude = GetAttitude(*avatar);

    // Taken once a frame; the steps below share it.
    Vector2 basic(0.0f, 0.0f);
    if (m_state == Free) {
        const Vector2& position = m_motion.GetPosition();
        // Walls push hardest on a fleeing creature and least on another one within 2 units of the
        // avatar (4 squared).
        const float weight = attitude == Flee ? 0.6f
                             : (GetPosition() - avatar->GetPosition()).GetSquaredLength() < 4.0f ? 0.1f
                                                                                              : 0.4f;
        basic += GetSmoothWallNormal(position.x, position.y, *level) * weight;
        AddNeighbourForce(basic, *avatar, attitude);
        basic = Checked(basic, "Got NaN basic acceleration in %s\n");
    }

    // Kept from before the steps so that a crushed creature can be put back where the frame found
    // it.
    const Vector2 frameStart = m_motion.GetPosition();
    Blocker* crusher = nullptr;
    for (int steps = m_motion.TakeSteps(dt); steps > 0; --steps)
        Step(basic, *avatar, attitude, crusher);
    SetPosition(m_motion.GetDrawnPosition());
    Face(*avatar, dt);

    if (crusher) {
        // Squeezed between a wall and a moving blocker: it gives up.
        SetPosition(frameStart);
        // Asked before BecomeFriend changes the creature, because one that was already caught
        // earns no achievement.
        const bool caught = IsCaught();
        BecomeFriend(0, crusher, -1.0f);
        if (!caught)
            GameScreenHooks::UnlockAchievementAnywhere(AchievementWallsOfJericho);
    }
}

void GenericCreature::DebugDraw()
{
    Creature::DebugDraw();
}

// Checkpoint state ----------------------------------------------------------------------------------

void GenericCreature::Fields(StateIo& io)
{
    io.Field(m_state);
    io.Require(m_state >= Free && m_state <= FriendState, "a generic creature in steering state %d", m_state);
    io.Field(m_velocity);
    io.Field(m_impulse);
    for (float* value : {&m_calmTimer, &m_excitementTimer, &m_contactMargin, &m_freeDamping, &m_accelerationScale,
                         &m_attackThrust, &m_attackAcceleration})
        io.Field(*value);
    m_motion.PendingField(io, "a steering step pending for %g s");
    m_motion.PositionFields(io);
    // Reading moves the creature without PlaceAt, so its spatial area has to be renewed here;
    // writing leaves it where it is.
    if (io.IsReading())
        SpatialAreaChanged();
}

QEL_REGISTER_CLASS(GenericCreature);
