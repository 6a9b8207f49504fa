/*
 * Runs a boss fight as a state machine on top of fixed-step motion. While the fight is on, Update
 * lets UpdateState choose the state from the avatar's position and the scene's animation, runs the
 * due calls of Step, copies the drawn position into the object, then turns the heading and tests
 * for a touch. UpdateState, Step and TouchAvatar all write m_state and m_velocity, so their order
 * matters: a charge that met a wall in Step is already Crashed when TouchAvatar looks. Damage
 * counts only in Stunned, and the last hit leads to Beaten, where Update counts down to the
 * level's end.
 */
#include "src/Game/Objects/Bosses/BossFighter.h"

#include "src/Common/GameUtils.h"
#include "src/Common/GameVariables.h"
#include "src/Common/LightQueue.h"
#include "src/Common/Pixels.h"
#include "src/Common/PlaceableClasses.h"
#include "src/Common/RenderQueue.h"
#include "src/Game/Avatar.h"
#include "src/Game/HelperState.h"
#include "src/Game/Level.h"
#include "src/Game/Objects/Bosses/BossJoining.h"
#include "src/Game/Objects/Bosses/LevelEndCountdown.h"
#include "src/Game/StateIo.h"
#include "src/Game/TileCollision.h"

#include "QelEngine/Common/Aabb2.h"
#include "QelEngine/Common/Graphic.h"

#include <algorithm>
#include <cmath>

using Qel::Vector2;

namespace {

constexpr float kBodyRadius = 0.3f;
// The avatar provokes a charge between these squared distances, in front of the fighter.
constexpr float kProvokeNearSquared = 4.0f;
constexpr float kProvokeFarSquared = 9.0f;
// Least dot product of the heading and the direction to the avatar; 0.4 accepts about 66 degrees
// to either side.
constexpr float kInFront = 0.4f;
constexpr float kBossFighterRecoverTime = 0.5f;
constexpr float kBossFighterBeatenTime = 5.0f;
constexpr float kBossFighterAvatarHitPause = 0.3f;
// Contact pause after a ring hit, so the avatar, still close by, is not hurt straight afterwards.
constexpr float kBossHitPause = 1.0f;
constexpr float kHitKick = 3.0f;
constexpr float kMaxSpeed = 3.0f;
constexpr float kBossFighterBounce = 1.3f;
constexpr float kBossFighterDrawnHalfSide = 2.0f;
constexpr uint32_t kBossFighterLightColour = 0xFFC0C0C0u;
constexpr float kBossFighterLightScale = 2.0f;
const char* const kDamageMarkers[] = {"One", "Two", "Three", "Four", "Five"};

} // namespace

BossFighter::BossFighter() : m_scene(CreateCharacter("FighterEnemy"))
{
    m_scene->PlayMarker("Normal");
    // ShowDamage uses both children without a null check, so the character must contain these two
    // groups.
    m_bodyDamage = m_scene->GetChild("BodyDamageGroup", true);
    m_headDamage = m_scene->GetChild("HeadDamageGroup", true);
}

// Defined here because the header only forward-declares Qel::Graphic, and unique_ptr needs the
// complete type to delete it.
BossFighter::~BossFighter() = default;

void BossFighter::Spawn()
{
    // Update writes the motion's position back into the object, so the motion has to start where
    // the object was placed.
    m_motion.Reset(GetPosition());
    GameObject::Spawn();
}

void BossFighter::Trigger(GameObject* /*trigger*/)
{
    // Only Waiting moves on, so a trigger during the fight cannot cut short a charge or a stun.
    if (m_state == Waiting)
        m_state = Circling;
    GetLevel()->SetMusicMode(Level::BossMusic);
}

void BossFighter::Update(float dt)
{
    Level& level = *GetLevel();
    if (m_contactCooldown > 0.0f)
        m_contactCooldown -= dt;
    Avatar* avatar = level.GetAvatar();
    // Comes before the avatar test below, so the countdown goes on even when there is no avatar.
    if (m_state == Beaten)
        LevelEndCountdown::Update(level, m_stateTimer, dt);
    if (m_state == Waiting || !avatar)
        return;
    const Vector2 target = avatar->GetPosition();
    UpdateState(target, dt);

    Vector2 wallPush(0.0f, 0.0f);
    if (m_state == WindingUp || m_state == Circling) {
        // Sampled once per frame and shared by all of the frame's steps. A charge gets no push,
        // which would otherwise work against the crash it is meant to end in.
        wallPush = GetWallRepulsion(m_motion.GetPosition().x, m_motion.GetPosition().y, level);
        if (m_state == Circling)
            wallPush = wallPush * 2.0f;
    }
    for (int steps = m_motion.TakeSteps(dt); steps > 0; --steps)
        Step(wallPush, target);
    SetPosition(m_motion.GetDrawnPosition());

    UpdateHeading(target, dt);
    if (m_state != Beaten)
        TouchAvatar(*avatar);
}

void BossFighter::UpdateState(const Vector2& avatar, float dt)
{
    switch (m_state) {
    case Circling: {
        const Vector2 toAvatar = avatar - GetPosition();
        const float squared = toAvatar.GetSquaredLength();
        // The squared bounds stand for 2 to 3 units: an avatar 2.5 units away gives 6.25 and
        // passes if it is also in front.
        if (squared > kProvokeNearSquared && squared < kProvokeFarSquared &&
            VectorFromAngle(m_heading).Dot(UnitOrZero(toAvatar)) > kInFront) {
            m_scene->PlayMarker("Angry");
            m_state = WindingUp;
        }
        break;
    }
    case WindingUp:
        if (!m_scene->IsPlaying()) {
            m_scene->PlayMarker("Attack");
            // Added to whatever speed is left from winding up. Step neither damps nor clamps it
            // while the state is Charging.
            m_velocity += VectorFromAngle(m_heading) * g_vars.BossFighterChargeSpeed;
            m_state = Charging;
            // Clearing the pause lets the charge's first touch count, even soon after an earlier
            // hit.
            m_contactCooldown = 0.0f;
            m_stateTimer = 0.0f;
        }
        break;
    case Charging:
        // In open water nothing would ever stop it.
        m_stateTimer += dt;
        if (m_stateTimer > kLongestCharge) {
            // There is no wall to bounce off here, so it stops dead and then takes the same way
            // through Crashed to Stunned.
            m_velocity = Vector2(0.0f, 0.0f);
            Crash();
        }
        break;
    case HitAvatar:
        if (!m_scene->IsPlaying()) {
            // A charge that hit the avatar goes straight to Recovering and skips Stunned, so it
            // gives the ring no opening.
            m_scene->PlayMarker("Normal");
            m_state = Recovering;
            m_stateTimer = 0.0f;
        }
        break;
    case Crashed:
        if (!m_scene->IsPlaying()) {
            m_scene->PlayMarker("Abashed");
            m_state = Stunned;
            m_stateTimer = 0.0f;
        }
        break;
    case Stunned:
        m_stateTimer += dt;
        if (m_stateTimer > g_vars.BossFighterStunningTime) {
            m_scene->PlayMarker("Normal");
            m_state = Recovering;
            m_stateTimer = 0.0f;
        }
        break;
    case Recovering:
        m_stateTimer += dt;
        if (m_stateTimer > kBossFighterRecoverTime) {
            m_velocity += VectorFromAngle(m_heading);
            m_state = Circling;
        }
        break;
    default:
        break;
    }
}

void BossFighter::Crash()
{
    m_state = Crashed;
    m_scene->PlayMarker("Boom");
}

void BossFighter::Step(const Vector2& wallPush, const Vector2& avatar)
{
    const Vector2 centre = m_motion.GetPosition();
    Vector2 acceleration = wallPush;
    if (m_state == Circling) {
        // A spring that keeps it two units from the avatar.
        const Vector2 away = centre - avatar;
        // At distance 1 the spring pushes outwards with 2, at 2 it gives 0, and from 3 on it pulls
        // inwards with 2; the cap keeps the pull from growing with distance.
        const float k = std::min(away.GetLength(), 3.0f);
        acceleration += UnitOrZero(away) * ((2.0f - k) * 2.0f);
    }
    // Winding up and Beaten brake hardest, so it comes nearly to rest; a charge has no damping at
    // all.
    if (m_state == WindingUp || m_state == Beaten)
        acceleration -= m_velocity * 2.0f;
    else if (m_state == Stunned)
        acceleration -= m_velocity;
    else if (m_state != Charging)
        acceleration -= m_velocity * 0.5f;
    m_velocity += acceleration * FixedStepMotion::Step;
    if (m_state != Charging)
        m_velocity = ClampLength(m_velocity, kMaxSpeed);

    Vector2 next = centre + m_velocity * FixedStepMotion::Step;
    Vector2 normal;
    if (ResolveCircleCollision(this, centre.x, centre.y, next, kBodyRadius, normal, *GetLevel())) {
        const float intoWall = RemoveNormalComponent(m_velocity, normal, 1.0f);
        if (m_state == Charging) {
            Crash();
            // The bounce returns 1.3 times the speed lost to the wall: an intoWall of -4 adds 5.2
            // along the normal. The state is Crashed by now, so the next step clamps the speed to
            // kMaxSpeed.
            if (intoWall < 0.0f)
                m_velocity += normal * (-kBossFighterBounce * intoWall);
        }
    }
    m_motion.MoveTo(next);
}

// Winding up turns towards the avatar because the charge leaves along the heading, not towards the
// avatar's position. Stunned and Recovering hold the heading, so the push that ends Recovering
// goes the way the boss already faces.
void BossFighter::UpdateHeading(const Vector2& avatar, float dt)
{
    switch (m_state) {
    case WindingUp:
        RotateTowardsAngle(m_heading, AngleFromVector(avatar - GetPosition()), 100.0f, 1.0f, dt);
        break;
    case Stunned:
    case Recovering:
        break;
    case Beaten:
        // QueueRender adds 90 degrees to the heading, so -90 brings the scene to rotation 0.
        RotateTowardsAngle(m_heading, -90.0f, 40.0f, 0.5f, dt);
        break;
    default:
        // The bound is a speed of 0.05 squared; below it the boss keeps its heading instead of
        // following a direction that hardly means anything.
        if (m_velocity.GetSquaredLength() > 0.0025f)
            RotateTowardsAngle(m_heading, AngleFromVector(m_velocity), 30.0f, 3.0f, dt);
        break;
    }
}

void BossFighter::TouchAvatar(Avatar& avatar)
{
    const float reach = avatar.GetOrbitRadius() + kBodyRadius;
    const Vector2 fromAvatar = GetPosition() - avatar.GetPosition();
    if (!(fromAvatar.GetSquaredLength() < reach * reach))
        return;
    const Vector2 n = UnitOrZero(fromAvatar);
    // The contact pause is not consulted here, so a stunned boss can be hit at once. Both outcomes
    // leave Stunned, so one stun costs it one hit point at most.
    if (m_state == Stunned && avatar.HasFriends()) {
        --m_hitPoints;
        m_velocity += n * kHitKick;
        if (m_hitPoints <= 0) {
            m_scene->PlayMarker("Dead");
            // Update stops calling TouchAvatar in this state, so the boss joins only once.
            m_state = Beaten;
            m_stateTimer = kBossFighterBeatenTime;
            BossJoining::Join(*GetLevel(), HelperState::Fighter);
        } else {
            ShowDamage();
            m_scene->PlayMarker("Normal");
            m_stateTimer = 0.0f;
            m_state = Recovering;
            m_contactCooldown = kBossHitPause;
        }
        const float into = avatar.ClipVelocity(-n.x, -n.y, 1.0f);
        // n points from the avatar to the boss, so the minus sign throws the avatar back. A
        // negative into strengthens the push: -2 gives ConvertEnemyImpulse plus twice the bounce
        // factor.
        const Vector2 impulse = n * -(g_vars.ConvertEnemyImpulse - into * g_vars.ConvertEnemyBounceFactor);
        avatar.AddImpulse(impulse.x, impulse.y, true);
        return;
    }
    if (m_contactCooldown > 0.0f)
        return;
    const bool charging = m_state == Charging;
    // A stunned boss gets here too when the avatar has no friends, and then the touch hurts the
    // avatar as usual.
    avatar.HitByEnemy(this, charging ? g_vars.BossFighterAttackPunchFactor : 1.0f);
    m_contactCooldown = kBossFighterAvatarHitPause;
    if (charging) {
        RemoveNormalComponent(m_velocity, n, 1.0f);
        m_state = HitAvatar;
        m_scene->PlayMarker("Boom");
    }
}

void BossFighter::ShowDamage()
{
    // With 4 hit points left, 2 are taken and index 1 picks "Two". An unhurt boss shows no damage,
    // and the sixth hit has no marker in the table.
    const int taken = kHitPoints - m_hitPoints;
    if (taken < 1 || taken > 5)
        return;
    for (Qel::Actor* group : {m_bodyDamage, m_headDamage})
        group->PlayMarker(kDamageMarkers[taken - 1]);
}

void BossFighter::QueueRender(RenderQueue& renderQueue, LightQueue& lightQueue, const Qel::Aabb2& view)
{
    const Vector2& position = GetPosition();
    // Only Circling is tested against the view; in the other states the boss is queued wherever it
    // is.
    if (m_state == Circling) {
        const Qel::Aabb2 box(position - Vector2(kBossFighterDrawnHalfSide, kBossFighterDrawnHalfSide),
                             position + Vector2(kBossFighterDrawnHalfSide, kBossFighterDrawnHalfSide));
        if (!box.Intersects(view))
            return;
    }
    m_scene->SetPosition(position);
    m_scene->SetRotation(m_heading + 90.0f);
    m_scene->SetScale(Pixels::SceneScale(1.0f));
    renderQueue.Add(m_scene.get(), 2, 1.0f);
    lightQueue.Add(position.x, position.y, Qel::Color(kBossFighterLightColour), kBossFighterLightScale);
}

void BossFighter::DebugDraw()
{
    if (m_state == Circling && IsInLevel()) {
        const Vector2& position = GetPosition();
        const Vector2& centre = m_motion.GetPosition();
        DrawDebugLine(position, position + GetWallRepulsion(centre.x, centre.y, *GetLevel()) * 0.25f, 0xFFFF0000u);
        if (const Avatar* avatar = GetLevel()->GetAvatar()) {
            const Vector2 away = centre - avatar->GetPosition();
            // The same spring as in Step, drawn at a quarter of its length; a change to one
            // belongs in the other.
            const float k = std::min(away.GetLength(), 3.0f);
            DrawDebugLine(position, position + UnitOrZero(away) * ((2.0f - k) * 2.0f * 0.25f), 0xFF00FF00u);
        }
    }
    DrawDebugCircle(GetPosition(), kBodyRadius, m_state == Stunned ? 0xFFFFFF00u : 0xFFFFFFFFu);
}

void BossFighter::Fields(StateIo& io)
{
    io.Field(m_state);
    // Relies on Waiting being the first and Beaten the last value of State.
    io.Require(m_state >= Waiting && m_state <= Beaten, "a fighter boss in state %d", m_state);
    io.Field(m_stateTimer);
    io.Field(m_contactCooldown);
    io.Field(m_hitPoints);
    io.Require(m_hitPoints >= 0 && m_hitPoints <= kHitPoints, "a fighter boss with %d hit points", m_hitPoints);
    io.Field(m_heading);
    io.Field(m_velocity);
    m_motion.PositionFields(io);
    m_motion.PendingField(io, "a fighter boss with %g s not stepped");
}

void BossFighter::StateLoaded()
{
    GameObject::StateLoaded();
    // Fields stores no animation, so the marker is chosen again from the state. UpdateState waits
    // for IsPlaying to turn false in WindingUp, HitAvatar and Crashed, and would otherwise be
    // watching the constructor's "Normal".
    switch (m_state) {
    case WindingUp:
        m_scene->PlayMarker("Angry");
        break;
    case Charging:
        m_scene->PlayMarker("Attack");
        break;
    case HitAvatar:
    case Crashed:
        m_scene->PlayMarker("Boom");
        break;
    case Stunned:
        m_scene->PlayMarker("Abashed");
        break;
    case Beaten:
        m_scene->PlayMarker("Died");
        break;
    default:
        break;
    }
    ShowDamage();
}

QEL_REGISTER_CLASS(BossFighter);
PELAMIRA_PLACEABLE_CLASS(BossFighter, 210);
