/*
 * Moves, draws and saves the avatar. Orders only set a desired angle, speed and boost; Update
 * turns them into a target velocity and carries the avatar there in fixed steps through wall
 * collision. The order within a frame matters: timers and boost come before the target speed, the
 * steps move m_motion, the object takes its position from that, and then the train, the latched
 * enemies and the effects follow. Pushes from others gather in m_externalPush until Update or Step
 * spends them. Fields reads and writes the state in one fixed order, and StateLoaded then brings
 * the effects and the motion into line with it.
 */
#include "src/Game/Avatar.h"

#include "src/Common/GameUtils.h"
#include "src/Common/GameVariables.h"
#include "src/Common/Layer.h"
#include "src/Common/LightQueue.h"
#include "src/Common/Pixels.h"
#include "src/Common/PlaceableClasses.h"
#include "src/Common/RenderQueue.h"
#include "src/Common/SoundManager.h"
#include "src/Game/Blocker.h"
#include "src/Game/Creature.h"
#include "src/Game/GameScreenHooks.h"
#include "src/Game/Level.h"
#include "src/Game/Objects/Creatures/Chomper.h"
#include "src/Game/Objects/Props/LostLure.h"
#include "src/Game/Objects/Creatures/Defender.h"
#include "src/Game/StateIo.h"
#include "src/Game/TileCollision.h"

#include "QelEngine/Common/Aabb2.h"
#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/MathUtils.h"
#include "QelEngine/Common/ParticleEmitter.h"

#include <algorithm>
#include <cmath>

namespace {

using Qel::Vector2;

constexpr int kAvatarPass = 3;
constexpr float kFollowDistance = 0.4f;
// A boost from a bar that is not full pays this much at once; at this much or less it fails.
constexpr float kBoostCost = 0.15f;
// A speed burst counts as boosting until its last half second.
constexpr float kBurstBoostEnd = 0.5f;
// A bounce within this time after another on the same side of a wall is skipped.
constexpr float kWallNormalWindow = 0.2f;
// A friend lost to a bounce or to speed cannot be taken back at once.
constexpr float kRecapturePause = 0.6f;
// A defender that left stays away this long.
constexpr float kDefenderPause = 5.0f;
// Enemies holding on slow the avatar: none, one, two, three, four and more.
constexpr float kLatchedSlowdown[] = {1.0f, 0.7f, 0.5f, 0.4f, 0.35f};
constexpr float kPoisonSlowdown = 0.5f;
// SetDesiredAngle: the facing jumps to a new direction order when it already follows the last
// one this closely and the new one is this near.
constexpr float kFollowingTolerance = 2.0f;
constexpr float kJumpTolerance = 40.0f;
constexpr float kFinishedTurnOffset = 70.0f;
constexpr uint32_t kAvatarLightColour = 0xFFC0C0C0u;
constexpr float kMinLightRadius = 4.0f;

} // namespace

Avatar::Avatar() : m_train(kFollowDistance)
{
    m_scene.reset(CreateCharacter("Avatar"));
    m_scene->PlayMarker("Idle");
    m_glowScene.reset(CreateCharacter("AvatarGlow"));
    m_superGlow.reset(CreateEffect("SuperGlow"));
    m_superGlow->PlayMarker("Inactive");
    m_invincibility.reset(CreateEffect("Invincibility"));
    m_invincibility->PlayMarker("Disabled");
    m_ink.reset(CreateEffect("Ink"));
    m_ink->PlayMarker("Disabled");
    // Both point at children of m_scene and are null when the scene lacks them, so each use tests
    // them first.
    m_trail = Qel::DynamicCast<Qel::ParticleEmitter>(m_scene->FindChild("Trail", false));
    m_sled = Qel::DynamicCast<Qel::Graphic>(m_scene->FindChild("Sled", false));
    if (GameScreenHooks* screen = GameScreenHooks::GetRunning())
        if (Qel::Actor* indicator = screen->GetOrbitModeIndicator())
            indicator->PlayMarker("Enable");
}

Avatar::~Avatar() = default;

// Orders -------------------------------------------------------------------------------------------

void Avatar::SetDesiredAngle(float degrees, bool directionInput)
{
    degrees = Finite(degrees, "desired angle");
    if (m_dead || m_shockTimer > 0.0f)
        return;
    if (!m_finished) {
        // The mouse points where to go at once; a stick or the keys turn the fish unless it
        // already swims the ordered way and the new way is near.
        const bool follows = std::fabs(AngleDifference(m_angle, m_desiredAngle)) <= kFollowingTolerance &&
                             std::fabs(AngleDifference(m_angle, degrees)) <= kJumpTolerance;
        // With the facing at 10 and the last order at 11, a stick order of 45 is 35 degrees away
        // and is taken at once. An order of 60 is 50 away and leaves the facing to Turn.
        if (!directionInput || follows)
            m_angle = degrees;
    }
    // Update builds the target velocity from this angle and not from m_angle, so the course
    // follows the order while the drawn fish may still be turning.
    m_desiredAngle = degrees;
}

void Avatar::SetDesiredSpeed(float speed)
{
    // Finite comes first because std::clamp lets a NaN through.
    m_desiredSpeed = std::clamp(Finite(speed, "desired speed"), 0.0f, 1.0f);
}

void Avatar::RequestBoost()
{
    // Neither case costs anything: UpdateBoost drains the bar only outside a burst and without
    // friends.
    if (m_speedBurstTimer > kBurstBoostEnd || m_train.GetFriendCount() > 0) {
        m_boostRequested = true;
        return;
    }
    // At exactly 0.15 the boost fails, so the payment below leaves something in the bar: 0.5 goes
    // down to 0.35.
    if (m_boostEnergy <= kBoostCost) {
        if (!m_dead && !IsInSpecialState())
            m_scene->PlayMarker("BoostFailed");
        return;
    }
    // A full bar lets the boost start free; it drains while the boost lasts.
    if (m_boostEnergy < 1.0f)
        m_boostEnergy -= kBoostCost;
    m_boostRequested = true;
}

void Avatar::DiscardFriend()
{
    if (Creature* creature = m_train.ReleaseFriend(false))
        creature->Remove();
}

void Avatar::ToggleOrbitMode()
{
    if (m_train.GetFriendCount() == 0)
        return;
    const bool orbit = !m_train.IsOrbitMode();
    m_train.SetOrbitMode(orbit);
    if (GameScreenHooks* screen = GameScreenHooks::GetRunning())
        if (Qel::Actor* indicator = screen->GetOrbitModeIndicator())
            indicator->PlayMarker(orbit ? "Disable" : "Enable");
}

// Queries ------------------------------------------------------------------------------------------

float Avatar::GetOrbitRadius() const
{
    // Unlike GetFriendRingRadius this also counts defenders. The light takes its size from here
    // and the walls see the other radius, so a defender alone widens the light but not the body
    // that collides.
    return m_train.GetOrbitingFriendCount() > 0 || m_train.GetDefenderCount() > 0 ? m_train.GetOrbitRadius()
                                                                                  : BodyRadius;
}

float Avatar::GetFriendRingRadius() const
{
    return m_train.GetOrbitingFriendCount() > 0 ? m_train.GetOrbitRadius() : BodyRadius;
}

bool Avatar::HasFriends() const
{
    // Orbit mode or a defender counts; friends that merely follow in the train do not.
    return m_train.IsOrbitMode() || m_train.GetDefenderCount() > 0;
}

// What others do to it -----------------------------------------------------------------------------

void Avatar::AddImpulse(float dx, float dy, bool loseDefender)
{
    m_velocity = Finite(m_velocity + Vector2(dx, dy), "impulse");
    // Orbiting friends shield the defenders: one is lost only when no friend orbits.
    if (loseDefender && m_train.GetOrbitingFriendCount() == 0)
        LoseDefender();
}

float Avatar::ClipVelocity(float normalX, float normalY, float factor)
{
    return RemoveNormalComponent(m_velocity, Vector2(normalX, normalY), factor);
}

void Avatar::AddExternalPush(const Vector2& acceleration)
{
    // An acceleration, gathered here and multiplied by the frame time in Update, so a caller that
    // pushes once a frame gives the same speed at any frame rate. AddImpulse changes the velocity
    // directly and suits single knocks.
    m_externalPush = Finite(m_externalPush + acceleration, "push");
}

void Avatar::ReleaseInPanic(Creature* creature, float speedFactor)
{
    creature->StartPanic(RandomRange(g_vars.FriendLostPanicTimeMin, g_vars.FriendLostPanicTimeMax),
                         g_vars.FriendLostPanicSpeed * speedFactor);
    creature->SetAttackCooldown(kRecapturePause);
}

float Avatar::Finite(float value, const char* what)
{
    if (std::isfinite(value))
        return value;
    // Traced once per avatar, since a bad value may come back every frame. Infinities take the
    // same path and become 0 as well.
    if (!m_nanTraced) {
        m_nanTraced = true;
        Qel::Trace(std::string("Got NaN ") + what + " in Avatar\n");
    }
    return 0.0f;
}

Vector2 Avatar::Finite(const Vector2& value, const char* what)
{
    return {Finite(value.x, what), Finite(value.y, what)};
}

// The frame ----------------------------------------------------------------------------------------

void Avatar::Update(float dt)
{
    // Moved by someone else (placed, restored): the steps go on from there.
    if (GetPosition() != m_motion.GetPosition())
        m_motion.Reset(GetPosition());
    PlaceRestoredLatches();

    UpdateTimers(dt);
    // Taken once, so that the boost and the target speed judge by the same count, even though the
    // steps below may shake friends loose.
    const bool friendsPresent = m_train.GetFriendCount() > 0;
    const bool boosting = UpdateBoost(dt, friendsPresent);
    const float speed = TargetSpeed(dt, boosting, friendsPresent);
    Turn(dt);
    // A shock sets only the target to zero; the avatar brakes by inertia and does not stop dead.
    const Vector2 targetVelocity =
        m_shockTimer > 0.0f ? Vector2(0.0f, 0.0f) : Finite(VectorFromAngle(m_desiredAngle) * speed, "target");

    // Inertia and walls in fixed steps, so that the path is the same at any frame rate and no
    // frame is long enough to carry the avatar through a wall.
    // What others pushed since the last update acts over this frame, whether the frame takes a
    // step or not: the velocity it gives is the same at any frame rate, and none is kept over.
    if (!m_dead)
        m_velocity = Finite(m_velocity + m_externalPush * dt, "velocity");
    // Cleared for a dead avatar too, so pushes it receives are dropped and do not pile up.
    m_externalPush = Vector2(0.0f, 0.0f);
    Blocker* crusher = nullptr;
    const int steps = m_motion.TakeSteps(dt);
    for (int i = 0; i < steps; ++i)
        Step(targetVelocity, crusher);

    UpdateRush();
    UpdateSled(boosting);
    LoseFriendsAtSpeed(dt);
    // At 3 per second the avatar fades in from 0 to full in a third of a second; while hidden it
    // keeps the value it has.
    if (!m_hidden)
        m_glowAlpha = std::min(1.0f, m_glowAlpha + 3.0f * dt);
    // The number grows by 40 per unit of speed and reaches its cap of 80 at speed 2.
    if (m_trail)
        m_trail->SetNumber(m_dead ? 0.0f : std::min(m_velocity.GetLength() * 40.0f, 80.0f));

    // From here both positions agree, which is what lets the test at the top of Update tell that
    // someone else moved the avatar.
    SetPosition(m_motion.GetPosition());
    // The train forms round the avatar where it is drawn.
    m_train.SetLeader(m_motion.GetDrawnPosition(), m_desiredAngle);
    m_train.SetGlowAlpha(m_glowAlpha);
    m_train.Update(dt);

    UpdateLatchedEnemies(dt);
    DeliverToHouses();
    UpdateSummonPhase(dt);
    UpdatePowerUpEffects();
    UpdateConditionAnimations();
    AgeKills(dt);

    // Handled last, because Die releases the friends and defenders that the calls above still work
    // with. A dead avatar never gets a crusher, since Step then asks for none.
    if (crusher) {
        crusher->OnCrush(this);
        Die();
    }
}

void Avatar::UpdateTimers(float dt)
{
    // The last subtraction may leave a timer slightly below 0, so test these with > 0 and not for
    // being different from 0.
    for (float* timer : {&m_hurtTimer, &m_friendLossWindow, &m_friendLossPause, &m_speedBurstTimer,
                         &m_superGlowTimer, &m_invincibilityTimer, &m_shockTimer, &m_inkTimer, &m_slowTimer,
                         &m_temporaryInvincibilityTimer})
        if (*timer > 0.0f)
            *timer -= dt;
    m_timeSinceEvent += dt;
    // 0 means that no countdown runs, so Complete is called once, in the frame in which the time
    // passes 0.
    if (m_finishCountdown > 0.0f) {
        m_finishCountdown -= dt;
        if (m_finishCountdown <= 0.0f) {
            GetLevel()->Complete();
            m_finished = true;
        }
    }
}

bool Avatar::UpdateBoost(float dt, bool friendsPresent)
{
    const bool burst = m_speedBurstTimer > kBurstBoostEnd;
    if (!burst) {
        if (m_boostRequested && !friendsPresent) {
            // The floor of 0.1 keeps a list value of 0 from becoming a division by zero. A value
            // of 2 empties a full bar in 2 seconds, so a frame of 0.1 seconds takes 0.05.
            const float duration = std::max(GetListValue(g_vars.PelamiraFreeSpeedBurstMaxTime, m_speedLevel), 0.1f);
            m_boostEnergy -= dt / duration;
            if (m_boostEnergy < 0.0f) {
                m_boostEnergy = 0.0f;
                m_boostRequested = false;
            }
        }
        // Tested after the drain, so the frame that empties the bar already begins to refill it.
        // With friends the bar refills even during a boost.
        if (!m_boostRequested || friendsPresent) {
            const float recovery = std::max(GetListValue(g_vars.PelamiraFreeSpeedBurstRecoverTime, m_speedLevel), 1.0f);
            m_boostEnergy = std::min(1.0f, m_boostEnergy + dt / recovery);
        }
    }
    const bool boosting = burst || m_boostRequested;
    // m_boostStarted stays false while a special state holds the avatar, so the marker is played
    // later if the boost outlasts that state.
    if (boosting && !m_boostStarted && !m_dead && !IsInSpecialState()) {
        m_scene->PlayMarker("BoostStart");
        m_boostStarted = true;
        m_timeSinceEvent = 0.0f;
    }
    if (!boosting) {
        m_boostStarted = false;
        m_boostKillCount = 0;
    }
    return boosting;
}

float Avatar::TargetSpeed(float dt, bool boosting, bool friendsPresent)
{
    float speed = m_desiredSpeed * g_vars.PelamiraSpeed;
    // Added and not multiplied, so a boost moves the avatar even at a desired speed of 0.
    if (boosting)
        speed += friendsPresent || m_speedBurstTimer > kBurstBoostEnd
                     ? GetListValue(g_vars.PelamiraExtraBurstSpeed, m_speedLevel)
                     : GetListValue(g_vars.PelamiraFreeExtraBurstSpeed, m_speedLevel);
    // A multiplier of 1 falls to 0 within one second after the finish, half a second after death,
    // and a third of a second when both hold.
    if (m_finished)
        m_speedMultiplier = std::max(0.0f, m_speedMultiplier - dt);
    if (m_dead) {
        m_speedMultiplier = std::max(0.0f, m_speedMultiplier - 2.0f * dt);
        m_deathFade = std::min(1.0f, m_deathFade + dt);
    }
    speed *= m_speedMultiplier;

    m_enemyHitTimer -= dt;
    if (m_enemyHitTimer < 0.0f) {
        m_enemyHitTimer = 0.0f;
        m_enemyHitCount = 0;
    }
    // OnContact restarts this timer at each bounce, so the count grows while bounces follow
    // closely. With a time of 1 second, bounces at 0, 0.8 and 1.6 seconds find the counts 0, 1 and
    // 2; one at 3 seconds finds 0 again.
    m_wallHitTimer -= dt;
    if (m_wallHitTimer < 0.0f) {
        m_wallHitTimer = 0.0f;
        m_wallHitCount = 0;
    }
    // Left to run on below 0, because OnContact takes a negative value as the end of the window.
    m_wallNormalWindow -= dt;

    // Six enemies read the last entry, 0.35. The slowdowns multiply: two enemies (0.5) and poison
    // (0.5) leave a quarter of the speed.
    speed *= kLatchedSlowdown[std::min(m_latchedEnemies.size(), std::size(kLatchedSlowdown) - 1)];
    if (m_inkTimer > 0.0f)
        speed *= g_vars.SquidInkSlowdownFactor;
    if (m_slowTimer > 0.0f)
        speed *= m_slowIsPoison ? kPoisonSlowdown : g_vars.BossFreezerPlayerSlowFactor;
    return speed;
}

void Avatar::Turn(float dt)
{
    // After the finish the facing ignores the orders and aims 70 degrees off the true course: an
    // avatar coasting at angle 0 turns to 70.
    if (m_finished)
        RotateTowardsAngle(m_angle, AngleFromVectorInDouble(m_velocity) + kFinishedTurnOffset, 20.0f, 8.0f, dt);
    else
        RotateTowardsAngle(m_angle, m_desiredAngle, 30.0f, 10.0f, dt);
}

// The velocity changes first, the position is tried with the new velocity, and the collision then
// corrects that position and yields the normal for OnContact. crusher is written only when a
// blocker squeezes, so a later step without one does not erase it.
void Avatar::Step(const Vector2& targetVelocity, Blocker*& crusher)
{
    constexpr float dt = FixedStepMotion::Step;
    // Each step closes the share Inertia * dt of the gap to the target: with Inertia 5 and a step
    // of 0.01, a gap of 2 shrinks by 0.1.
    const Vector2 acceleration = (targetVelocity - m_velocity) * g_vars.Inertia;
    m_velocity = Finite(m_velocity + acceleration * dt, "velocity");

    const Vector2 from = m_motion.GetPosition();
    Vector2 position = from + m_velocity * dt;
    Vector2 normal;
    bool touchedWall = false;
    Blocker* squeezer = nullptr;
    // The colliding circle grows with the ring of orbiting friends, so a gap that lets the bare
    // body through may stop the ring.
    const bool contact = ResolveCircleCollision(this, from.x, from.y, position, GetFriendRingRadius(), normal,
                                                *GetLevel(), m_dead ? nullptr : &squeezer, &touchedWall);
    if (squeezer)
        crusher = squeezer;
    if (contact)
        OnContact(Finite(normal, "wall normal"), touchedWall);
    m_motion.MoveTo(Finite(position, "position"));
    // A push met on the way (a closing house easing the avatar out) acts over this step.
    if (!m_dead)
        m_velocity = Finite(m_velocity + m_externalPush * dt, "velocity");
    // Cleared after each step, or the next step of the same frame would apply the push again.
    m_externalPush = Vector2(0.0f, 0.0f);
}

void Avatar::OnContact(const Vector2& normal, bool touchedWall)
{
    // Any contact takes the part along the normal out of the velocity, bounce or not. The sign is
    // turned so that motion into the wall gives a positive impact.
    const float impact = -RemoveNormalComponent(m_velocity, normal, 1.0f);
    // Only the ring bounces off walls, and only once on each side of one.
    const bool bounce = touchedWall && m_train.GetOrbitingFriendCount() > 0 &&
                        (m_wallNormalWindow < 0.0f || m_lastWallNormal.Dot(normal) < 0.0f);
    if (bounce) {
        // The count before this bounce picks the list values, so the first of a row asks for entry
        // 0. An impact of 2 with a factor of 1.5 gives a force of 3, which is then held between
        // that entry's minimum and maximum.
        const int hits = m_wallHitCount;
        float force = impact * GetListValue(g_vars.WallBounceForceFactors, hits);
        const float minimum = GetListValue(g_vars.WallBounceMinForces, hits);
        const float maximum = GetListValue(g_vars.WallBounceMaxForces, hits);
        if (force < minimum)
            force = minimum;
        else if (force > maximum)
            force = maximum;
        // The speed along the normal is already gone, so force alone decides how fast the avatar
        // leaves the wall.
        m_velocity += normal * force;
        if (!m_dead && !IsInSpecialState()) {
            m_scene->PlayMarker("Hurt");
            // Hurt has replaced the Rush animation; with the flag down UpdateRush can play Rush
            // again if the avatar is still fast.
            m_rushing = false;
        }
        // A hard knock, or one soon after another, shakes a defender or a friend loose.
        if ((m_friendLossWindow > 0.0f || impact > g_vars.FriendLossCollisionSpeed) && !(m_friendLossPause > 0.0f)) {
            // A defender goes first and spares the friends. The pause starts only when there was
            // no defender to lose, so losing one does not delay the next loss.
            if (!LoseDefender()) {
                if (Creature* creature = m_train.ReleaseFriend(true))
                    ReleaseInPanic(creature);
                m_friendLossPause = GetListValue(g_vars.MinTimeBetweenFriendLoses, m_speedLevel);
            }
        }
        // Opened after the test above, so it makes the next bounce costly and not this one.
        m_friendLossWindow = g_vars.FriendLossCollisionTime;
        // Saturating, because a count that wrapped round would be negative, which Fields refuses.
        m_wallHitCount = Qel::SaturatingAdd(m_wallHitCount, 1);
        m_wallHitTimer = g_vars.TimeBetweenConsequentWallCollisions;
        m_wallNormalWindow = kWallNormalWindow;
        m_lastWallNormal = normal;
        m_timeSinceEvent = 0.0f;
    }
    // Checked at every contact, since the release above may have taken the last orbiting friend.
    if (m_train.GetOrbitingFriendCount() == 0)
        m_train.SetOrbitMode(false);
}

void Avatar::UpdateRush()
{
    if (m_hurtTimer > 0.0f || m_dead || IsInSpecialState())
        return;
    const bool fast = m_velocity.GetLength() > g_vars.PelamiraRushSpeedThreshold;
    // The markers are played only on a change; playing one every frame would keep starting its
    // animation over.
    if (m_rushing && !fast) {
        m_scene->PlayMarker("Idle");
        m_rushing = false;
    } else if (!m_rushing && fast) {
        m_scene->PlayMarker("Rush");
        m_rushing = true;
    }
}

void Avatar::UpdateSled(bool boosting)
{
    if (!m_sled)
        return;
    // The blend reaches Fast at a speed of 1.5 and is halfway at 0.75; without a boost it stays at
    // Slow.
    const float t = boosting ? std::clamp(m_velocity.GetLength() * 0.6667f, 0.0f, 1.0f) : 0.0f;
    SetAnimationBetweenMarkers(*m_sled, "Slow", "Fast", t);
    m_sled->Stop();
}

void Avatar::LoseFriendsAtSpeed(float dt)
{
    // With a rate of 2 a friend is lost about every half second. One frame at or below the speed
    // limit throws away the part gathered so far.
    if (m_velocity.GetLength() > g_vars.LosingFriendsSpeed && !(m_hurtTimer > 0.0f) && !m_dead && !m_finished &&
        !(m_speedBurstTimer > 0.0f))
        m_losingFriends += GetListValue(g_vars.LosingFriendsRate, m_speedLevel) * dt;
    else
        m_losingFriends = 0.0f;
    // A long frame may cost several friends. The debt shrinks even when none is left to release,
    // so the loop ends.
    while (m_losingFriends > 1.0f) {
        if (Creature* creature = m_train.ReleaseFriend(false)) {
            creature->SetAttackCooldown(kRecapturePause);
            creature->PlaySoundGroup(SoundManager::FriendLost, 0.0f);
        }
        m_losingFriends -= 1.0f;
    }
}

// Life ---------------------------------------------------------------------------------------------

Creature* Avatar::LoseDefender()
{
    float speed = 0.0f;
    Creature* defender = m_train.ReleaseDefender(&speed);
    if (!defender)
        return nullptr;
    defender->SetAttackCooldown(kDefenderPause);
    // One of the avatar's own turtles flies off and finds its way back; it stays in the list.
    if (auto* turtle = Qel::DynamicCast<Defender>(defender);
        turtle && std::find(m_defenders.begin(), m_defenders.end(), defender) != m_defenders.end())
        turtle->FlyAway(speed);
    return defender;
}

void Avatar::ShakeOffEnemies()
{
    // One call takes off a single enemy, the last in the list, but lets go of all lures.
    if (!m_latchedEnemies.empty()) {
        Chomper* chomper = m_latchedEnemies.back().creature;
        m_latchedEnemies.pop_back();
        // One that already let go by itself (converted the same frame) no longer rides either.
        chomper->SetInTrain(false);
        if (chomper->GetPhase() == Chomper::Latched)
            chomper->Detach();
    }
    for (GameObject* lure : m_lures)
        if (auto* lost = Qel::DynamicCast<LostLure>(lure))
            lost->Release();
    m_lures.clear();
}

void Avatar::AttachLure(GameObject* lure)
{
    // Kept once however often it is attached, so that ShakeOffEnemies does not release it twice.
    if (std::find(m_lures.begin(), m_lures.end(), lure) == m_lures.end())
        m_lures.push_back(lure);
}

void Avatar::Die()
{
    if (m_dead)
        return;
    while (Creature* creature = m_train.ReleaseFriend(false))
        ReleaseInPanic(creature);
    // Goes to the train directly and not through LoseDefender: on death the defenders panic like
    // friends, and the avatar's own turtles do not fly off.
    while (Creature* defender = m_train.ReleaseDefender())
        ReleaseInPanic(defender);
    for (float* timer : {&m_speedBurstTimer, &m_superGlowTimer, &m_invincibilityTimer, &m_shockTimer, &m_inkTimer,
                         &m_slowTimer})
        *timer = 0.0f;
    // Set before Fail, so that a call that leads back into Die returns at once.
    m_dead = true;
    m_scene->PlayMarker("Dead");
    GetLevel()->Fail();
}

void Avatar::FinishLevel(float delay)
{
    // Without a delay only the flag is set; Level::Complete is called by UpdateTimers at the end
    // of a countdown.
    if (delay > 0.0f)
        m_finishCountdown = delay;
    else
        m_finished = true;
}

// Drawing ------------------------------------------------------------------------------------------

void Avatar::QueueRender(RenderQueue& renderQueue, LightQueue& lightQueue, const Qel::Aabb2& view)
{
    // Waits for the first render because the level's main layer is needed, which the constructor
    // does not have. It runs once, so a later change of the layer's colour has no effect here.
    if (!m_firstRenderDone) {
        m_firstRenderDone = true;
        // Added light vanishes on black: dark levels blend the avatar's light effects normally.
        const Layer* layer = IsInLevel() ? GetLevel()->GetMainLayer() : nullptr;
        if (layer && layer->GetObjectsColor().value == kOpaqueBlack) {
            if (Qel::Actor* particles = m_scene->FindChild("DeadParticles", false))
                ResetAddBlendRecursive(*particles);
            m_train.ResetAddBlend();
        }
    }

    // The same point that Update gave the train as its leader, so the fish and its ring stay
    // together on screen.
    const Vector2 at = m_motion.GetDrawnPosition();
    const float scale = Pixels::ToGameUnits(1.0f);
    for (Qel::Graphic* graphic :
         {m_invincibility.get(), m_ink.get(), m_superGlow.get(), m_glowScene.get(), m_scene.get()}) {
        graphic->SetPosition(at);
        graphic->SetScale(Vector2(scale, scale));
    }
    m_scene->SetRotation(m_angle + 90.0f);
    for (Qel::Graphic* graphic : {m_scene.get(), m_glowScene.get()}) {
        graphic->SetColor(Qel::Color(0x00FFFFFFu));
        SetActorAlpha(*graphic, m_glowAlpha);
    }
    renderQueue.Add(m_glowScene.get(), kAvatarPass);
    renderQueue.Add(m_superGlow.get(), kAvatarPass);
    // Slowed, the fish moves its fins at half speed.
    renderQueue.Add(m_scene.get(), kAvatarPass, m_slowTimer > 0.0f ? 0.5f : 1.0f);
    renderQueue.Add(m_invincibility.get(), kAvatarPass);
    renderQueue.Add(m_ink.get(), kAvatarPass);

    // An orbit radius of 0.6 gives a light of 6; one of 0.3 would give 3 and is raised to 4.
    float radius = std::max(kMinLightRadius, 10.0f * GetOrbitRadius());
    Qel::Color colour(kAvatarLightColour);
    if (m_deathFade > 0.0f) {
        // Halfway through the fade the alpha is 127 and a radius of 6 shrinks to 4.5; at the end
        // the light is fully transparent and half as wide.
        colour = Qel::Color((kAvatarLightColour & 0x00FFFFFFu) | uint32_t((1.0f - m_deathFade) * 255.0f) << 24);
        radius -= m_deathFade * radius * 0.5f;
    }
    lightQueue.Add(at.x, at.y, colour, radius);

    m_train.Draw(renderQueue, lightQueue, view);
    for (const LatchedEnemy& latched : m_latchedEnemies)
        latched.creature->QueueSceneRender(renderQueue, view, kAvatarPass);
}

void Avatar::DebugDraw()
{
    // The circle the walls see, the summon radius and its phase circles shrinking inwards.
    DrawDebugCircle(GetPosition(), GetFriendRingRadius(), 0xFFFFFF00u);
    const float radius = GetSummonRadius();
    DrawDebugCircle(GetPosition(), radius, 0xFF00FFFFu);
    // With a summon radius of 2 and a phase of 0.5 the circles have the radii 1, 0.34 and 1.68,
    // the last having wrapped round to the outside.
    for (float offset : {0.0f, 0.33f, 0.66f})
        DrawDebugCircle(GetPosition(), radius * (1.0f - std::fmod(m_summonPhase + offset, 1.0f)), 0x8000FFFFu);
}

// Level membership and checkpoints -----------------------------------------------------------------

void Avatar::AddedToLevel(Level* level)
{
    GameObject::AddedToLevel(level);
    // Only traced: the newcomer takes the place of the avatar the level had.
    if (level->GetAvatar() && level->GetAvatar() != this)
        Qel::Trace("Warning! Level already has an avatar\n");
    level->SetAvatar(this);
    m_motion.Reset(GetPosition());
}

void Avatar::RemovedFromLevel(Level* level)
{
    // An avatar that another has replaced must not clear the level's pointer to its successor.
    if (level->GetAvatar() == this)
        level->SetAvatar(nullptr);
    GameObject::RemovedFromLevel(level);
}

void Avatar::ForgetObject(GameObject* object)
{
    // Compares addresses only and does not look into the object. The list entries are plain
    // pointers, so one left behind would be followed by the next draw or save.
    std::erase_if(m_latchedEnemies, [object](const LatchedEnemy& latched) { return latched.creature == object; });
    for (std::vector<GameObject*>* list : {&m_lures, &m_defenders})
        std::erase(*list, object);
    // A helper that left play without being handed back takes its flags with it.
    if (std::erase(m_helpers, object) > 0)
        ComputeHelperFlags();
    m_train.ForgetObject(object);
}

// The same calls read and write, so their order is the layout of the saved state; moving, adding
// or removing one makes older states unreadable.
void Avatar::Fields(StateIo& io)
{
    m_train.Fields(io);
    io.Field(m_velocity);
    for (float* value : {&m_desiredAngle, &m_angle, &m_desiredSpeed, &m_hurtTimer, &m_losingFriends,
                         &m_speedMultiplier, &m_deathFade, &m_boostEnergy, &m_timeSinceEvent, &m_glowAlpha,
                         &m_speedBurstTimer, &m_superGlowTimer, &m_invincibilityTimer, &m_shockTimer, &m_inkTimer,
                         &m_slowTimer}) {
        io.Field(*value);
        io.Require(std::isfinite(*value), "avatar value %f", double(*value));
    }
    // Beyond 1, QueueRender would convert a negative float to uint32_t for the light's alpha,
    // which is undefined.
    io.Require(m_deathFade >= 0.0f && m_deathFade <= 1.0f, "avatar death fade %f", double(m_deathFade));
    io.Require(m_glowAlpha >= 0.0f && m_glowAlpha <= 1.0f, "avatar glow %f", double(m_glowAlpha));
    io.Field(m_slowIsPoison);
    io.Field(m_speedLevel);
    io.Require(m_speedLevel >= 0, "avatar speed level %d", m_speedLevel);
    io.Field(m_boostKillCount);
    io.Require(m_boostKillCount >= 0, "avatar boost kill count %d", m_boostKillCount);
    io.Field(m_finished);
    io.Field(m_dead);
    io.Field(m_enemyHitCount);
    io.Require(m_enemyHitCount >= 0, "avatar enemy hit count %d", m_enemyHitCount);
    io.Field(m_enemyHitTimer);
    io.Field(m_wallHitCount);
    io.Require(m_wallHitCount >= 0, "avatar wall hit count %d", m_wallHitCount);
    io.Field(m_wallHitTimer);
    io.Field(m_wallNormalWindow);
    io.Field(m_lastWallNormal);
    io.Field(m_friendLossWindow);
    io.Field(m_friendLossPause);
    // Only finite values are asked for and not positive ones, since m_wallNormalWindow normally
    // runs below 0.
    for (const float value : {m_enemyHitTimer, m_wallHitTimer, m_wallNormalWindow, m_friendLossWindow, m_friendLossPause})
        io.Require(std::isfinite(value), "avatar value %f", double(value));
    for (bool* value : {&m_hasScout, &m_hasSwimmer, &m_hasStrongScout, &m_hidden, &m_invincibilityShown})
        io.Field(*value);
    io.Field(m_finishCountdown);
    // The four lengths come first, then the four lists; a reference that did not come back is
    // left out.
    const uint32_t latched = io.Count(m_latchedEnemies.size());
    const uint32_t lures = io.Count(m_lures.size());
    const uint32_t helpers = io.Count(m_helpers.size());
    const uint32_t defenders = io.Count(m_defenders.size());
    io.Elements(m_latchedEnemies, latched, [&io](LatchedEnemy& record) {
        io.Ref(record.creature);
        io.Field(record.blend);
        io.Require(record.blend >= 0.0f && record.blend <= 1.0f, "latched enemy blend %f", double(record.blend));
        record.restored = io.IsReading();
        return record.creature != nullptr;
    });
    const auto reference = [&io](GameObject*& object) {
        io.Ref(object);
        return object != nullptr;
    };
    io.Elements(m_lures, lures, reference);
    io.Elements(m_helpers, helpers, reference);
    io.Elements(m_defenders, defenders, reference);
}

void Avatar::StateLoaded()
{
    GameObject::StateLoaded();
    m_train.StateLoaded();
    // The playing marker is not among the fields, so it is set again from the saved flag.
    m_invincibility->PlayMarker(m_invincibilityShown ? "Enabled" : "Disabled");
    // Without this the avatar would be drawn at its place from before the load until the next
    // Update.
    m_motion.Reset(GetPosition());
}

QEL_REGISTER_CLASS(Avatar);
PELAMIRA_PLACEABLE_CLASS(Avatar, 10);
