/*
 * Drives a creature that steals friends from the end of the avatar's train and keeps them on arms.
 * DoAI moves it between roaming, being knocked back, hunting in fixed steps and pulling, and hands
 * over to the base class once it is a friend. Catch adds an entry with a new arm, and Pull takes
 * the friend out of the train when the arm has had its time. Update holds the caught friends
 * around the body with springs and retracts empty arms, and QueueRender stretches each arm to its
 * friend. All of them share the entry list, whose last entry is the one being pulled.
 */
#include "src/Game/Objects/Creatures/Catcher.h"

#include "src/Common/GameUtils.h"
#include "src/Common/GameVariables.h"
#include "src/Common/ObjectKeys/CatcherKeys.h"
#include "src/Common/Pixels.h"
#include "src/Common/PlaceableClasses.h"
#include "src/Common/RenderQueue.h"
#include "src/Common/SoundManager.h"
#include "src/Game/Avatar.h"
#include "src/Game/Level.h"
#include "src/Game/StateIo.h"
#include "src/Game/TileCollision.h"

#include "QelEngine/Common/Graphic.h"

#include <algorithm>
#include <cmath>

using Qel::Vector2;

namespace {

// The body is put back to this heading after roaming, whichever way it moves.
constexpr float kCatcherUpright = -90.0f;
// Below this squared length a knock-back is over.
constexpr float kKnockBackEnd = 0.0049f;
// Above this squared length the knock-back turns a touch into a bump that hurts the catcher.
constexpr float kCatcherBumpPush = 0.04f;
// Below this squared hunting speed a catcher that lost its target roams again.
constexpr float kRoamAgainSpeed = 0.0049f;
constexpr float kCatcherConvertRadius = 0.23f;
constexpr float kCatcherTailHitShrink = 0.01f;
// The arm retracts by this share of its length per second.
constexpr float kArmRetractRate = 0.0234375f;
constexpr const char* kCatcherStealSound = "Data\\Sound\\StealFriends.ogg";

// ClampLength in place, except that a negative maximum leaves a zero vector (not a reversed one)
// and a zero vector stays as it is.
void ClampLengthInPlace(Vector2& v, float maximum)
{
    const float length = v.GetLength();
    if (length > maximum && length > 0.0f)
        v *= std::max(0.0f, maximum) / length;
}

} // namespace

void Catcher::Register()
{
    CatcherKeys::Declare<Catcher>();
}

Catcher::Catcher()
{
    SetMoveSpeed(g_vars.CatcherRoamSpeed);
    SetRadius(0.33f);
    SetReferenceRadius(0.24f);
    SetVisualExtent(2.0f);
    SetHeading(kCatcherUpright);
    SetScene(CreateCharacter("Catcher"));
    PlayAnimation("EnemyIdle");
}

// The arms go with the catcher; the friends they hold belong to the level.
Catcher::~Catcher() = default;

std::unique_ptr<Qel::Graphic> Catcher::NewArm()
{
    return std::unique_ptr<Qel::Graphic>(CreateCharacter("CatcherArm"));
}

void Catcher::Spawn()
{
    // Zero means the level gave no count. The game variable is brought into the limits because
    // Fields refuses a count outside them.
    if (m_maxFriends == 0)
        m_maxFriends = CatcherKeys::MaxFriendsLimits.Nearest(g_vars.CatcherMaxFriends);
    Creature::Spawn();
}

// The reach grows with the square root of the size, so a catcher four times as large reaches only
// twice as far. At radius 0.33 the scale is 1.375 and the factor about 1.17. The clamp keeps a
// negative scale out of the root.
float Catcher::GetCatchReach() const
{
    const float scale = GetRadius() / GetReferenceRadius();
    return std::sqrt(std::max(0.0f, scale)) * g_vars.CatcherCatchRadius;
}

// Outside forces ------------------------------------------------------------------------------------

void Catcher::ApplyImpulse(float dx, float dy)
{
    // Impulses add up, while the catcher's own velocity is dropped so that the push alone carries
    // it at first.
    m_knockBack += Vector2(dx, dy);
    m_velocity = Vector2(0.0f, 0.0f);
}

bool Catcher::OnTailHit()
{
    if (IsFriend())
        return true;
    ShrinkFromBullet(kCatcherTailHitShrink, kCatcherConvertRadius);
    return true;
}

void Catcher::HurtAvatar(Avatar& avatar)
{
    // The limit is a squared length: a push of 0.3 gives 0.09 and counts as a bump, one of 0.1
    // gives 0.01 and is an ordinary touch.
    if (m_knockBack.GetSquaredLength() > kCatcherBumpPush)
        CheckBumpHurt(m_knockBack, avatar);
    else
        Creature::HurtAvatar(avatar);
}

// On conversion the state changes first, so DoAI leaves everything to the base class from then on.
// Clearing the entries destroys the arms at once, without the slow retraction that
// ReleaseCaughtFriend leads to.
void Catcher::ResetSize()
{
    m_state = FriendState;
    ResetMotion();
    Creature::ResetSize();
    for (Entry& entry : m_entries) {
        if (entry.creature) {
            entry.creature->SetCaught(false);
            entry.creature->PlayAnimation("BackToIdle");
        }
    }
    m_entries.clear();
}

// The entry stays in the list without a creature, which is the sign for Update to retract its arm.
// The null test keeps a null argument from matching an arm that is already empty.
bool Catcher::ReleaseCaughtFriend(Creature* caughtFriend)
{
    for (Entry& entry : m_entries) {
        if (entry.creature && entry.creature == caughtFriend) {
            entry.creature->SetCaught(false);
            entry.creature = nullptr;
            return true;
        }
    }
    return false;
}

// Finds the caught friend nearest to the point, or null if there is none. A friend still being
// pulled is not marked caught yet and is passed over.
Creature* Catcher::GetCaughtFriend(float x, float y)
{
    Creature* nearest = nullptr;
    float best = 0.0f;
    for (const Entry& entry : m_entries) {
        if (!entry.creature || !entry.creature->IsCaught())
            continue;
        const float q = (entry.creature->GetPosition() - Vector2(x, y)).GetSquaredLength();
        if (!nearest || q < best) {
            nearest = entry.creature;
            best = q;
        }
    }
    return nearest;
}

void Catcher::ForgetObject(GameObject* object)
{
    // This has to come before the erasing, because it looks at the last entry to see whether the
    // pull has lost its friend. Otherwise the catcher would go on pulling with another friend's
    // arm, or with none.
    if (m_state == Pulling && !m_entries.empty() && m_entries.back().creature == object)
        ResumeHunt();
    // Going backwards, an erased entry shifts only those already looked at.
    for (size_t i = m_entries.size(); i-- > 0;)
        if (m_entries[i].creature == object)
            m_entries.erase(m_entries.begin() + std::ptrdiff_t(i));
    Creature::ForgetObject(object);
}

// Behaviour -----------------------------------------------------------------------------------------

bool Catcher::WithinReach(const Avatar& avatar, const Creature* target, float distance) const
{
    // It is enough that either of the two is near, and a missing target leaves just the avatar to
    // measure.
    const float q = distance * distance;
    return (avatar.GetPosition() - GetPosition()).GetSquaredLength() < q ||
           (target && (target->GetPosition() - GetPosition()).GetSquaredLength() < q);
}

// Pulling and roaming move the catcher without the fixed-step motion, so that motion has to start
// again from the present position or the catcher would jump back to an old one.
void Catcher::ResumeHunt()
{
    m_motion.Reset(GetPosition());
    m_state = Hunting;
}

// Chooses the behaviour for the frame. The knock-back is worked out before the switch because the
// states use it differently: roaming gives way to it, while hunting and pulling add it to their
// own velocity. Without an avatar nothing happens, and the knock-back does not fade either.
void Catcher::DoAI(float dt)
{
    if (m_state == FriendState) {
        Creature::DoAI(dt);
        return;
    }
    Level* level = GetLevel();
    Avatar* avatar = level->GetAvatar();
    if (!avatar)
        return;
    // This call only looks up the friend at the train's end. Pull makes the call that takes it
    // out, with the second flag false.
    Creature* target = avatar->GetTrain().ReleaseFriend(false, true);

    bool pushed = false;
    if (m_knockBack.GetSquaredLength() > kKnockBackEnd) {
        // A copy is tested, so the collision cannot shift the catcher itself. Touching a wall ends
        // the push at once.
        Vector2 probe = GetPosition();
        Vector2 normal(0.0f, 0.0f);
        if (CollideCircleWithTiles(probe, GetRadius(), normal, *level)) {
            m_knockBack = Vector2(0.0f, 0.0f);
        } else {
            // The push fades in proportion to its strength: from 1 it takes about 2.7 seconds to
            // reach 0.07, the length whose square is kKnockBackEnd.
            m_knockBack -= m_knockBack * dt;
            pushed = true;
        }
    } else {
        m_knockBack = Vector2(0.0f, 0.0f);
    }

    switch (m_state) {
    case Roaming: {
        if (pushed) {
            m_state = KnockedBack;
            return;
        }
        if (int(m_entries.size()) < m_maxFriends && target && !avatar->IsHiddenFromEnemies() &&
            WithinReach(*avatar, target, g_vars.CatcherAlertRadius)) {
            // The catcher brakes before it hunts. With a deceleration of 2 a full factor of 1
            // lasts half a second, and if the prey gets away in the meantime the factor climbs
            // back, to 1 at most.
            m_roamFactor -= g_vars.CatcherRoamDeceleration * dt;
            if (m_roamFactor <= 0.0f) {
                m_velocity = Vector2(0.0f, 0.0f);
                m_reloadTimer = 0.0f;
                ResumeHunt();
                return;
            }
        } else {
            m_roamFactor = std::min(1.0f, m_roamFactor + g_vars.CatcherRoamAcceleration * dt);
        }
        // A catcher with hardly any speed factor is stopped outright. Hunt scales its top speed by
        // the same value, so it slows down in both states.
        SetMoveSpeed(GetSpeed() < 0.01f ? 0.0f : m_roamFactor * g_vars.CatcherRoamSpeed);
        Creature::DoAI(dt);
        SetHeading(kCatcherUpright);
        return;
    }
    case KnockedBack:
        if (pushed) {
            SetPosition(GetPosition() + m_knockBack * dt);
        } else {
            // The push has set the position directly, so the motion is reset before roaming goes
            // on from the new place.
            m_state = Roaming;
            ResetMotion();
        }
        return;
    case Hunting:
        Hunt(dt, *avatar, target);
        return;
    case Pulling:
        Pull(dt, *avatar, target);
        return;
    default:
        return;
    }
}

// Moves the catcher by summed forces: a pull to the friend, or braking without one, a push away
// from the avatar, a slight push off walls, and drag. Afterwards it decides whether to give up the
// hunt or to catch.
void Catcher::Hunt(float dt, Avatar& avatar, Creature* target)
{
    const Level& level = *GetLevel();
    const bool tracking = int(m_entries.size()) < m_maxFriends && target && !avatar.IsHiddenFromEnemies() &&
                          WithinReach(avatar, target, g_vars.CatcherLoseTargetRadius);
    // A catcher weaker than the avatar is pushed off much harder. At the ring's edge the force is
    // the distance times k, so with a ring of 1.5 it is 1.95 for a weak catcher and 0.3 for a
    // strong one.
    const float k = IsWeakerThanAvatar(avatar) ? 1.3f : 0.2f;
    const float ring = std::max(1.5f * avatar.GetOrbitRadius(), 1.5f);
    const float topSpeed = g_vars.CatcherMaxAlertSpeed * GetSpeed();

    // Equal steps make the path independent of the frame rate. A short frame may give no step at
    // all; the drawn position is still set after the loop.
    for (int steps = m_motion.TakeSteps(dt); steps > 0; --steps) {
        const Vector2 from = m_motion.GetPosition();
        Vector2 force;
        if (tracking) {
            // Drawn to within 1 unit of the friend; sitting on it, no pull at all.
            const Vector2 t = target->GetPosition() - from;
            // At a distance of 3 the pull is twice CatcherFollowSpeedFactor, one for each unit
            // beyond the first. The test also keeps a distance of zero out of the division.
            const float d = t.GetLength();
            force = d > 1.0f ? t * ((d - 1.0f) / d * g_vars.CatcherFollowSpeedFactor) : Vector2(0.0f, 0.0f);
        } else {
            // Together with the drag below this takes off 3.4 times the velocity per second, so
            // the speed halves about every 0.2 seconds.
            force = m_velocity * -3.0f;
        }
        const Vector2 e = from - avatar.GetPosition();
        const float distance = e.GetLength();
        if (distance < ring)
            force += e * ((2.0f - distance / ring) * k);
        const Vector2 n = GetSmoothWallNormal(from.x, from.y, level);
        m_velocity += (n * 0.08f + force - m_velocity * 0.4f) * FixedStepMotion::Step;
        // Only the catcher's own velocity is limited. The knock-back is added after this, so a
        // hard push can still carry it faster.
        ClampLengthInPlace(m_velocity, topSpeed);
        m_motion.MoveTo(from + (m_knockBack + m_velocity) * FixedStepMotion::Step);
    }
    SetPosition(m_motion.GetDrawnPosition());

    // The limit is squared and stands for a speed of 0.07. A catcher that the avatar keeps pushing
    // away stays above it and goes on hunting.
    if (!tracking && m_velocity.GetSquaredLength() < kRoamAgainSpeed) {
        m_state = Roaming;
        ResetMotion();
        m_velocity = Vector2(0.0f, 0.0f);
    }

    // The wait runs only while hunting. Coming from roaming the timer is 0, so the first frame
    // already allows a catch; after a pull the random wait set in Catch has to pass first.
    m_reloadTimer -= dt;
    if (m_reloadTimer < 0.0f && target) {
        const float reach = GetCatchReach();
        if ((target->GetPosition() - GetPosition()).GetSquaredLength() < reach * reach)
            Catch(target);
    }
}

// The friend is neither marked caught nor taken out of the train yet; both wait until Pull has
// finished. The entry must go to the end of the list, where Pull, ForgetObject and QueueRender
// expect the arm at work. It is moved in because it owns the arm.
void Catcher::Catch(Creature* target)
{
    Entry entry;
    entry.arm = NewArm();
    entry.creature = target;
    m_entries.push_back(std::move(entry));
    m_reloadTimer = RandomRange(g_vars.CatcherReloadTimeMin, g_vars.CatcherReloadTimeMax);
    m_state = Pulling;
    m_pullTimer = 0.0f;
    PlaySound(kCatcherStealSound, 1.0f);
}

void Catcher::Pull(float dt, Avatar& avatar, Creature* target)
{
    // The velocity left from the hunt is kept unchanged, so the catcher glides on while it pulls.
    SetPosition(GetPosition() + (m_velocity + m_knockBack) * dt);
    // The friend at the train's end must be the same in every frame of the pull. If another one
    // takes its place, or the train is empty, the pull fails.
    if (!m_entries.empty() && target && m_entries.back().creature == target) {
        m_pullTimer += dt;
        if (m_pullTimer <= PullTime)
            return;
        // Only now does the train lose its friend. From the caught mark on, the springs in Update
        // move it.
        avatar.GetTrain().ReleaseFriend(false, false);
        target->PlayAnimation("Attached");
        target->SetCaught(true);
        target->PlaySoundGroup(SoundManager::FriendLost, 0.0f);
    } else if (!m_entries.empty()) {
        // The friend left the train's end (lost, or taken in elsewhere): the arm goes at once.
        m_entries.pop_back();
    }
    ResumeHunt();
}

// Springs and drawing -------------------------------------------------------------------------------

void Catcher::Update(float dt)
{
    const float reach = GetCatchReach();
    const Vector2 own = GetPosition();
    // All forces are worked out before any friend moves, so the result does not depend on
    // half-updated positions. The spring rests at 0.8 of the reach: with a reach of 2 a friend 2
    // away is drawn in with (1.6 - 2) * 10 = -4. The second term damps the swinging.
    for (size_t i = 0; i < m_entries.size(); ++i) {
        Entry& entry = m_entries[i];
        if (!entry.creature || !entry.creature->IsCaught())
            continue;
        const Vector2 d = entry.creature->GetPosition() - own;
        Vector2 force = d.GetNormalized() * ((0.8f * reach - d.GetLength()) * 10.0f);
        force -= entry.springVelocity * 1.3f;
        // Friends closer than 0.5 are spread apart, the later of the two being the one pushed. The
        // push is 0.8 at a distance of 0.5 and 2 at 0.2.
        for (size_t j = 0; j < i; ++j) {
            const Entry& other = m_entries[j];
            if (!other.creature || !other.creature->IsCaught())
                continue;
            const Vector2 e = entry.creature->GetPosition() - other.creature->GetPosition();
            if (e.GetSquaredLength() < 0.25f)
                force += e.GetNormalized() * ((0.7f - e.GetLength()) * 4.0f);
        }
        entry.springForce = force;
    }
    // An arm without a friend loses a fixed amount of horizontal scale per second; one at 0.0117
    // is gone after half a second.
    for (Entry& entry : m_entries) {
        if (!entry.creature && entry.arm) {
            Vector2 scale = entry.arm->GetScale();
            scale.x -= kArmRetractRate * dt;
            entry.arm->SetScale(scale);
        }
    }
    // Erasing shifts the entries behind, so the loop stops after one. Further finished arms go in
    // later frames.
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const Entry& entry = m_entries[i];
        if (!entry.creature && (!entry.arm || entry.arm->GetScale().x < 0.0f)) {
            m_entries.erase(m_entries.begin() + std::ptrdiff_t(i));
            break;
        }
    }
    for (Entry& entry : m_entries) {
        if (!entry.creature || !entry.creature->IsCaught())
            continue;
        // The velocity changes before the position, which keeps a spring steadier than the other
        // order.
        entry.springVelocity += entry.springForce * dt;
        entry.creature->SetPosition(entry.creature->GetPosition() + entry.springVelocity * dt);
    }
    Creature::Update(dt);
}

void Catcher::QueueRender(RenderQueue& renderQueue, LightQueue& lightQueue, const Qel::Aabb2& view)
{
    if (!m_entries.empty()) {
        const Vector2 own = GetPosition();
        // The box spans the catcher and the friends on its arms, so an arm reaching into the view
        // is drawn even when the body is outside it.
        Qel::Aabb2 box(own, own);
        for (const Entry& entry : m_entries) {
            if (!entry.creature)
                continue;
            const Vector2& p = entry.creature->GetPosition();
            box = Qel::Aabb2(std::min(box.min.x, p.x), std::min(box.min.y, p.y), std::max(box.max.x, p.x),
                             std::max(box.max.y, p.y));
        }
        if (view.Intersects(box)) {
            const float scale = GetRadius() / GetReferenceRadius();
            for (size_t i = 0; i < m_entries.size(); ++i) {
                Entry& entry = m_entries[i];
                // An arm with no width has no length to stretch: it is not drawn.
                if (!entry.arm || !(entry.arm->GetSize().x > 0.0f))
                    continue;
                entry.arm->SetPosition(own);
                if (entry.creature) {
                    // Only the last arm grows, and only during a pull: its share of the distance
                    // runs from 0 to 1 over PullTime. The others span the whole way to their
                    // friends.
                    const bool pulled = m_state == Pulling && i + 1 == m_entries.size();
                    const float g = pulled ? m_pullTimer * (1.0f / PullTime) : 1.0f;
                    const Vector2 d = entry.creature->GetPosition() - own;
                    entry.arm->SetRotation(AngleFromVector(d));
                    // The length is divided by the arm's own width to give a scale: for a friend 2
                    // away, halfway through the pull, an arm 100 wide gets 2 * 0.5 / 100 = 0.01.
                    // An empty arm skips this and keeps its last rotation while it shrinks.
                    entry.arm->SetScale(
                        Vector2(d.GetLength() * g / entry.arm->GetSize().x, Pixels::ToGameUnits(scale)));
                }
                renderQueue.Add(entry.arm.get(), 2, 1.0f);
            }
        }
    }
    Creature::QueueRender(renderQueue, lightQueue, view);
}

void Catcher::DebugDraw()
{
    Creature::DebugDraw();
    if (!IsFriend())
        DrawDebugCircle(GetPosition(), GetCatchReach(), 0x46F08C64u);
}

// Checkpoint state ----------------------------------------------------------------------------------

void Catcher::Fields(StateIo& io)
{
    io.Field(m_state);
    // DoAI does nothing in a state it does not know, so a wrong value would leave the catcher
    // standing still for good.
    io.Require(m_state >= Roaming && m_state <= FriendState, "a catcher in state %d", m_state);
    io.Field(m_velocity);
    io.Field(m_knockBack);
    io.Field(m_roamFactor);
    io.Field(m_reloadTimer);
    io.Field(m_pullTimer);
    io.Field(m_maxFriends);
    io.Require(CatcherKeys::MaxFriendsLimits.Holds(m_maxFriends), "a catcher holding at most %d friends", m_maxFriends);
    m_motion.PendingField(io, "a catcher step pending for %g s");
    m_motion.PositionFields(io);
    const uint32_t count = io.Count(m_entries.size());
    io.Elements(m_entries, count, [this, &io](Entry& entry) {
        io.Ref(entry.creature);
        io.Field(entry.springVelocity);
        io.Field(entry.springForce);
        // The arm's scene is not part of the state. A new one is made on reading, and QueueRender
        // stretches it to its friend.
        if (io.IsReading())
            entry.arm = NewArm();
        return true;
    });
    // This check has to follow the entries, since the state is read before them.
    io.Require(m_state != Pulling || !m_entries.empty(), "a catcher pulling with no arm out");
}

void Catcher::StateLoaded()
{
    Creature::StateLoaded();
    // Only the arm being pulled may hold a friend not caught yet; any other such arm lets go and
    // retracts (the friends' flags are read with the friends, so this waits for the whole state).
    for (size_t i = 0; i < m_entries.size(); ++i) {
        Entry& entry = m_entries[i];
        const bool pulled = m_state == Pulling && i + 1 == m_entries.size();
        if (entry.creature && !entry.creature->IsCaught() && !pulled)
            entry.creature = nullptr;
    }
}

QEL_REGISTER_CLASS(Catcher);
PELAMIRA_PLACEABLE_CLASS(Catcher, 100);
