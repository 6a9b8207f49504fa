/*
 * Steers a creature that hunts the avatar's train, bites a friend out of it and runs off with it.
 * DoAI picks Hunt or Carry by m_state. Both run Step once for each fixed step, then Face to bring
 * the drawn position and heading up to date, and hand a crushing blocker back to DoAI, which
 * converts the thief. m_wallTimer links the frames: Step zeroes it on a wall hit, and the speed
 * and turning code reads it.
 */
#include "src/Game/Objects/Creatures/Thief.h"

#include "src/Common/GameUtils.h"
#include "src/Common/GameVariables.h"
#include "src/Common/PlaceableClasses.h"
#include "src/Common/SoundManager.h"
#include "src/Game/Avatar.h"
#include "src/Game/Blocker.h"
#include "src/Game/GameScreenHooks.h"
#include "src/Game/Level.h"
#include "src/Game/StateIo.h"
#include "src/Game/TileCollision.h"

#include <algorithm>
#include <cmath>

using Qel::Vector2;

namespace {

// A wall met this recently slows the thief and its turning.
constexpr float kRecentWall = 0.3f;
// Applied once per fixed step of 0.01 s, so about 37% of a push is left after a second (0.99 to
// the power of 100).
constexpr float kThiefPushKeep = 0.99f;
// Compared with a squared length, so it stands for a push of 0.2.
constexpr float kThiefBumpPush = 0.04f;
constexpr float kThiefConvertRadius = 0.23f;
constexpr float kThiefTailHitShrink = 0.01f;
// Its mouth reaches this far past its radius.
constexpr float kBiteReach = 0.2f;
// The stolen friend is carried this far ahead.
constexpr float kCarryDistance = 0.3f;

} // namespace

Thief::Thief()
{
    SetRadius(0.3f);
    SetReferenceRadius(0.23f);
    SetVisualExtent(2.0f);
    SetScene(CreateCharacter("Thief"));
    PlayAnimation("EnemyIdle");
}

// Outside forces ------------------------------------------------------------------------------------

void Thief::ApplyImpulse(float dx, float dy)
{
    // The push is kept apart from the steering velocity, so Step can let it fade without limiting
    // it to the top speed. Steering starts again from rest.
    m_push += Vector2(dx, dy);
    m_velocity = Vector2(0.0f, 0.0f);
}

bool Thief::OnTailHit()
{
    // A friend also reports the hit as taken, but is not shrunk.
    if (IsFriend())
        return true;
    ShrinkFromBullet(kThiefTailHitShrink, kThiefConvertRadius);
    return true;
}

void Thief::HurtAvatar(Avatar& avatar)
{
    if (m_push.GetSquaredLength() > kThiefBumpPush)
        CheckBumpHurt(m_push, avatar);
    else
        Creature::HurtAvatar(avatar);
}

bool Thief::KeepsItsDistance(const Avatar& avatar) const
{
    return m_state == Hunting && (!avatar.HasFriends() || IsWeakerThanAvatar(avatar));
}

void Thief::PlayAttackSound()
{
    PlaySoundGroup(SoundManager::MonsterAttack, 0.0f);
}

void Thief::PlayGetAwaySound()
{
    PlaySoundGroup(SoundManager::MonsterGetAway, 0.0f);
}

void Thief::PlayIdleSound()
{
    PlaySoundGroup(SoundManager::MonsterIdle, 0.0f);
}

void Thief::DropFriend()
{
    // Works only in the Carrying state and leaves m_state alone, so callers must call it first and
    // change the state afterwards.
    if (m_state != Carrying || !m_stolenFriend)
        return;
    m_stolenFriend->SetCaught(false);
    m_stolenFriend->PlayAnimation("BackToIdle");
    m_stolenFriend = nullptr;
}

void Thief::ResetSize()
{
    // Must come before the state change: once in FriendState, DropFriend would return early and
    // the stolen friend would stay caught.
    DropFriend();
    m_state = FriendState;
    ResetMotion();
    Creature::ResetSize();
}

void Thief::ForgetObject(GameObject* object)
{
    // The pointer is cleared without calling anything on the friend, unlike DropFriend. With
    // nothing left to carry, the thief goes back to hunting.
    if (object && object == m_stolenFriend) {
        m_stolenFriend = nullptr;
        if (m_state == Carrying)
            m_state = Hunting;
    }
    Creature::ForgetObject(object);
}

// Behaviour -----------------------------------------------------------------------------------------

bool Thief::Step(const Vector2& force, float topSpeed, Blocker*& crusher)
{
    m_velocity += force * FixedStepMotion::Step;
    const float speed = m_velocity.GetLength();
    // Only the steering velocity is limited. At speed 4 with a top speed of 2 it is scaled by 0.5;
    // a negative top speed counts as zero, and the speed test keeps the division away from zero.
    if (speed > topSpeed && speed > 0.0f)
        m_velocity *= std::max(0.0f, topSpeed) / speed;
    const Vector2& from = m_motion.GetPosition();
    Vector2 next = from + (m_velocity + m_push) * FixedStepMotion::Step;
    Vector2 normal(0.0f, 0.0f);
    Blocker* squeezer = nullptr;
    if (ResolveCircleCollision(this, from.x, from.y, next, GetRadius(), normal, *GetLevel(), &squeezer)) {
        // Restarts the slow-down at once, so the remaining steps of this frame already run at the
        // reduced top speed.
        m_wallTimer = 0.0f;
        RemoveNormalComponent(m_velocity, normal, 1.0f);
        CheckWallHurt(m_push, normal.x, normal.y);
    }
    m_motion.MoveTo(next);
    m_push *= kThiefPushKeep;
    // Written only on a squeeze, so a later free step does not wipe out the blocker found by an
    // earlier one.
    if (squeezer)
        crusher = squeezer;
    return squeezer != nullptr;
}

void Thief::Face(float dt, bool recentWall)
{
    SetPosition(m_motion.GetDrawnPosition());
    float heading = GetHeading();
    RotateTowardsAngle(heading, AngleFromVector(m_velocity), 30.0f,
                       recentWall ? 1.0f : 3.0f, dt);
    SetHeading(heading);
}

void Thief::Crushed(const Vector2& frameStart, Blocker* crusher)
{
    // Goes back to where the frame began, before the steps that ended in the squeeze, and only
    // then becomes a friend.
    SetPosition(frameStart);
    GameScreenHooks::UnlockAchievementAnywhere(AchievementWallsOfJericho);
    BecomeFriend(0, crusher, -1.0f);
}

void Thief::DoAI(float dt)
{
    m_wallTimer += dt;
    // The motion has no position until the first call, so this has to precede every read of it
    // below.
    m_motion.PlaceIfUnplaced(GetPosition());
    if (m_state == FriendState) {
        Creature::DoAI(dt);
        return;
    }
    Avatar* avatar = GetLevel()->GetAvatar();
    if (!avatar)
        return;
    const Vector2 frameStart = m_motion.GetPosition();
    Blocker* crusher = nullptr;
    if (m_state == Carrying)
        Carry(dt, *avatar, crusher);
    else
        Hunt(dt, *avatar, crusher);
    // The state is tested again because the thief must not be converted a second time if it became
    // a friend during the steps.
    if (crusher && m_state != FriendState)
        Crushed(frameStart, crusher);
}

void Thief::Hunt(float dt, Avatar& avatar, Blocker*& crusher)
{
    // Taken before the steps, so a wall met in this frame slows the turning only from the next
    // frame on, while the top speed below reacts at once.
    const bool recent = m_wallTimer < kRecentWall;
    const bool hidden = avatar.IsHiddenFromEnemies();
    const bool flee = hidden || IsWeakerThanAvatar(avatar);
    // Used only to tell whether there is a friend to go for; the one carried off comes from
    // ReleaseFriendsNear after the steps.
    const Creature* target = avatar.GetTrain().ReleaseFriend(false, true);
    m_closingIn = !hidden && !flee && target;
    const Vector2 w =
        GetSmoothWallNormal(m_motion.GetPosition().x, m_motion.GetPosition().y, *GetLevel()) * (flee ? 0.5f : 0.3f);
    bool biting = false;
    bool crushed = false;

    for (int steps = m_motion.TakeSteps(dt); steps > 0; --steps) {
        Vector2 force = w;
        const Vector2 d = m_motion.GetPosition() - avatar.GetPosition();
        const float distance = d.GetLength();
        const bool movingAway = m_velocity.Dot(d) > 0.0f;
        const float s = GetSpeed() * (flee && !hidden ? 0.8f : 1.0f);
        float topSpeed = g_vars.ThiefNormalMaxSpeed * s;
        if (hidden) {
            // Only the walls move it.
        } else if (!flee && target) {
            force += (avatar.GetPosition() - m_motion.GetPosition()) * g_vars.ThiefAttackAcceleration;
            // Inside the waiting radius it speeds up and may bite. Once it has passed the avatar
            // the pull is dropped, so it shoots on through instead of being dragged back. The bite
            // flag stays set for the frame even if a later step leaves the radius.
            if (distance < g_vars.ThiefWaitingRadius) {
                topSpeed = g_vars.ThiefAttackMaxSpeed * s;
                biting = true;
                if (movingAway)
                    force = w;
            }
        } else {
            // A spring that holds it the waiting radius away from the avatar.
            force += d.GetNormalized() * ((g_vars.ThiefWaitingRadius - distance) * 2.0f);
            if (distance < g_vars.ThiefFastRunAwayRadius)
                topSpeed = g_vars.ThiefFastRunAwayMaxSpeed * s;
        }
        // Damps the speed across the line to the avatar, so that it leaves fairly straight. A
        // sideways speed of 2 gives a force of -2, which over a step of 0.01 s leaves 1.98.
        if (movingAway && !flee) {
            const Vector2 n = d.GetNormalized();
            const Vector2 p(-n.y, n.x);
            force -= p * m_velocity.Dot(p);
        }
        if (m_wallTimer < kRecentWall)
            topSpeed *= 0.5f;
        // Step stands first in the expression: the other way round, the steps after a squeeze
        // would be skipped by the short circuit.
        crushed = Step(force, topSpeed, crusher) || crushed;
    }
    Face(dt, recent);
    if (crushed)
        return;

    // Relies on Face having moved the thief to its new position. With the starting radius of 0.3
    // the mouth reaches 0.5 from its centre.
    if (biting) {
        const Vector2& at = GetPosition();
        Creature* stolen = avatar.GetTrain().ReleaseFriendsNear(at.x, at.y, GetRadius() + kBiteReach);
        if (stolen) {
            m_stolenFriend = stolen;
            stolen->PlayAnimation("Attached");
            stolen->SetCaught(true);
            stolen->PlaySoundGroup(SoundManager::FriendLost, 0.0f);
            m_state = Carrying;
            m_carryTimer = 0.0f;
            avatar.AlarmScouts(this, stolen);
        }
    }
}

void Thief::Carry(float dt, Avatar& avatar, Blocker*& crusher)
{
    const bool recent = m_wallTimer < kRecentWall;
    const float waiting = g_vars.ThiefWaitingRadius;
    // Measured once, before the steps. Beyond the waiting radius it flees at half speed, and with
    // a recent wall hit as well at 0.5 * 0.3 = 0.15 of the attack speed.
    const bool near = (avatar.GetPosition() - GetPosition()).GetSquaredLength() < waiting * waiting;
    const Vector2 w = GetSmoothWallNormal(m_motion.GetPosition().x, m_motion.GetPosition().y, *GetLevel()) * 0.4f;
    bool crushed = false;

    for (int steps = m_motion.TakeSteps(dt); steps > 0; --steps) {
        float topSpeed = g_vars.ThiefAttackMaxSpeed * (near ? 1.0f : 0.5f);
        if (m_wallTimer < kRecentWall)
            topSpeed *= 0.3f;
        // Straight away from the avatar; sitting on it, only the walls push.
        const Vector2 away =
            (m_motion.GetPosition() - avatar.GetPosition()).GetNormalized() * g_vars.ThiefAttackAcceleration;
        crushed = Step(away + w, topSpeed, crusher) || crushed;
    }
    Face(dt, recent);
    if (crushed)
        return;

    if (m_stolenFriend)
        m_stolenFriend->SetPosition(GetPosition() + VectorFromAngleInFloat(GetHeading()) * kCarryDistance);
    m_carryTimer += dt;
    const float drop = g_vars.ThiefDropFriendRadius;
    // The distance test is negated so that a distance that is not a number also ends the carrying.
    if (m_carryTimer > g_vars.ThiefDropFriendTime ||
        !((avatar.GetPosition() - GetPosition()).GetSquaredLength() < drop * drop)) {
        DropFriend();
        m_state = Hunting;
    }
}

// Checkpoint state ----------------------------------------------------------------------------------

void Thief::Fields(StateIo& io)
{
    // Reading and writing share this sequence, so the order of the fields is the layout of the
    // saved state.
    io.Field(m_state);
    io.Require(m_state >= Hunting && m_state <= FriendState, "a thief in state %d", m_state);
    io.Field(m_velocity);
    io.Field(m_push);
    io.Ref(m_stolenFriend);
    io.Field(m_carryTimer);
    io.Field(m_wallTimer);
    m_motion.PendingField(io, "a thief step pending for %g s");
    m_motion.PositionFields(io);
    // A friend that did not come back leaves nothing to carry: the thief hunts again.
    if (io.IsReading() && m_state == Carrying && !m_stolenFriend)
        m_state = Hunting;
}

QEL_REGISTER_CLASS(Thief);
PELAMIRA_PLACEABLE_CLASS(Thief, 110);
