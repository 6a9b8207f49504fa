/*
 * Drives a creature that fires itself along a fixed line and comes back, as a state machine
 * stepped by DoAI. Spawn fixes the line in m_home and m_axisAngle, makes the cannon and estimates
 * the reach that PredictsHit tests against. The enemy states change speed, heading and timer, and
 * one shared step at the end of DoAI turns the speed into m_travel and m_travel into a position on
 * the line. Hog and cannon point at each other: while linked the cannon draws the hog, and
 * ResetSize and ForgetObject undo the link.
 */
#include "src/Game/Objects/Creatures/SeaHog.h"

#include "src/Common/GameUtils.h"
#include "src/Common/ObjectKeys/SeaHogKeys.h"
#include "src/Common/PlaceableClasses.h"
#include "src/Game/Avatar.h"
#include "src/Game/Level.h"
#include "src/Game/Objects/Creatures/SeaHogCannon.h"
#include "src/Game/StateIo.h"
#include "src/Game/TileCollision.h"

#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/StringUtils.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

using Qel::Vector2;

namespace {

constexpr float kSeaHogRadius = 0.35f;
constexpr float kSeaHogVisualExtent = 2.0f;
// The reach estimate's time step.
constexpr float kEstimateStep = 0.05f;
// Full-speed steps of the estimate beyond this many are summed in one go.
constexpr double kMaxEstimateSteps = 100000.0;
// Below this speed, past the attack distance, the shot is over and the hog turns round.
constexpr float kSeaHogTurnSpeed = 2.5f;
// Tied to the factor 1.25 in DoAI: 0.8 * 1.25 = 1, so the half turn is complete just as this time
// runs out. Change both together.
constexpr float kTurnTime = 0.8f;
constexpr float kReEnterTime = 1.1f;
constexpr float kReEnterDelay = 0.2f;

// Eases 0..1 in and out.
float Ease(float x)
{
    // The rising half of a sine wave, slow at both ends: 0 gives 0, 0.25 gives about 0.15, 0.5
    // gives 0.5 and 1 gives 1. Callers clamp x to 0..1 first, as the curve falls again beyond 1.
    return (std::sin(std::numbers::pi_v<float> * x - std::numbers::pi_v<float> / 2.0f) + 1.0f) / 2.0f;
}

} // namespace

void SeaHog::Register()
{
    SeaHogKeys::Declare<SeaHog>();
}

SeaHog::SeaHog()
    : m_attackDistance(SeaHogKeys::AttackDistance), m_attackVelocity(SeaHogKeys::AttackVelocity),
      m_returnVelocity(SeaHogKeys::ReturnVelocity)
{
    SetRadius(kSeaHogRadius);
    SetReferenceRadius(kSeaHogRadius);
    SetVisualExtent(kSeaHogVisualExtent);
    SetHeading(SeaHogKeys::Rotation);
    SetScene(CreateCharacter("SeaHog"));
    PlayAnimation("Normal");
}

// Replays the shot in fixed steps with the same slowing as the ShotOut state, so a change to one
// needs the other. The drift while turning round is not counted.
float SeaHog::EstimateReach(float attackDistance, float attackVelocity)
{
    if (!(attackVelocity > 0.0f) || !std::isfinite(attackVelocity))
        return 0.0f;
    float travel = 0.0f;
    float speed = attackVelocity;
    // At full speed until past the attack distance; a long way is summed rather than stepped.
    if (attackDistance >= 0.0f) {
        const double perStep = double(attackVelocity) * double(kEstimateStep);
        // The number of steps needed to pass the distance. Distance 3.2 at velocity 10 covers 0.5
        // a step, so 7 steps end at 3.5. Distance 3 at velocity 0.0001 would take about 600000, so
        // it is multiplied out; adding tiny steps to a large float could also stop changing it and
        // never end.
        const double steps = std::floor(double(attackDistance) / perStep) + 1.0;
        if (steps > kMaxEstimateSteps)
            travel = float(std::min(steps * perStep, double(std::numeric_limits<float>::max())));
        else
            while (!(travel > attackDistance))
                travel += speed * kEstimateStep;
    }
    // Then slowing down: at least 1 unit per second less each second, so this ends.
    for (;;) {
        MoveTowards(speed, 0.0f, 1.0f, 0.5f, kEstimateStep);
        if (speed < kSeaHogTurnSpeed)
            break;
        travel += speed * kEstimateStep;
    }
    return travel;
}

void SeaHog::Spawn()
{
    Creature::Spawn();
    m_spawned = true;
    // The axis is fixed here because the heading itself changes during the turns; every later
    // position and turn is worked out from this angle and m_home.
    m_axisAngle = GetHeading();
    m_home = GetPosition();
    if (!(m_attackVelocity > 0.0f))
        Qel::Warning(Qel::Sprintf("Sea hog \"%s\" in %s: AttackVelocity %g is not positive; it never fires\n",
                                  Qel::ShownInMessage(GetName()).c_str(), Qel::ShownInMessage(GetLevel()->GetLevelFile()).c_str(), double(m_attackVelocity)));
    if (!(m_returnVelocity > 0.0f)) {
        Qel::Warning(Qel::Sprintf("Sea hog \"%s\" in %s: ReturnVelocity %g is not positive, using %g\n",
                                  Qel::ShownInMessage(GetName()).c_str(), Qel::ShownInMessage(GetLevel()->GetLevelFile()).c_str(), double(m_returnVelocity),
                                  double(SeaHogKeys::ReturnVelocity)));
        // Fields accepts only a positive return velocity, and SwimmingBack could not bring the hog
        // home without one. A bad attack velocity is left as it is, since PredictsHit then refuses
        // every shot.
        m_returnVelocity = SeaHogKeys::ReturnVelocity;
    }
    auto* cannon = new SeaHogCannon;
    cannon->SetOwner(this);
    cannon->SetPosition(m_home);
    // The constructor gives both radii the same value, so an unchanged hog gets a cannon of scale
    // 1; one with twice the radius gets scale 2.
    cannon->SetScale(GetRadius() / GetReferenceRadius());
    cannon->SetRotation(m_rotationOffset + GetHeading());
    m_cannon = cannon;
    GetLevel()->AddObject(cannon);
    m_reach = EstimateReach(m_attackDistance, m_attackVelocity);
    ActivateNow();
}

// Outside events ------------------------------------------------------------------------------------

bool SeaHog::IsWeakerThanAvatar(const Avatar& avatar) const
{
    return BackTurned() && Creature::IsWeakerThanAvatar(avatar);
}

bool SeaHog::CanBeFought() const
{
    return BackTurned();
}

void SeaHog::HurtAvatar(Avatar& avatar)
{
    if (m_state != InBarrel)
        Creature::HurtAvatar(avatar);
}

// Turns the hog into a friend. The cannon's owner is cleared before the hog drops its own pointer;
// otherwise the cannon would go on drawing a hog that now draws itself. State 0 must go with being
// a friend, as Fields checks.
void SeaHog::ResetSize()
{
    m_state = FriendState;
    InvalidatePath();
    if (m_cannon)
        m_cannon->SetOwner(nullptr);
    m_cannon = nullptr;
    Creature::ResetSize();
}

// Without this the hog would keep a pointer to a cannon that is gone. With it cleared, the hog
// draws itself and no longer fires.
void SeaHog::ForgetObject(GameObject* object)
{
    if (object && object == m_cannon)
        m_cannon = nullptr;
    Creature::ForgetObject(object);
}

// Behaviour -----------------------------------------------------------------------------------------

bool SeaHog::PredictsHit(const Vector2& avatarPosition, const Vector2& avatarVelocity) const
{
    // The tests are negated so that NaN is refused as well. A target speed below 0.2 is refused
    // too, which keeps the division by speed further down away from zero.
    if (!(m_attackVelocity > 0.0f) || !(avatarVelocity.GetSquaredLength() >= MinTargetSpeedSquared))
        return false;
    const Vector2 a = VectorFromAngle(m_axisAngle);
    const Vector2 m = avatarVelocity.GetNormalized();
    float t = 0.0f;
    if (!IntersectLines(m_home, a, avatarPosition, m, t) || !(t >= 0.0f && t <= m_reach))
        return false;
    const Vector2 crossing = m_home + a * t;
    const Vector2 ahead = crossing - avatarPosition;
    // The lines run both ways, so the crossing may lie behind the avatar; then it has already
    // passed and will not meet the hog.
    if (ahead.Dot(m) < 0.0f)
        return false;
    const float avatarTime = ahead.GetLength() / avatarVelocity.GetLength();
    // With t = 2 and velocity 10 the hog arrives after 0.2 + 0.15 = 0.35 seconds. An avatar at
    // speed 2 that is 0.7 units from the crossing also needs 0.35, so the shot is on; at 1.2 units
    // it needs 0.6 and the hog waits.
    const float hogTime = t / m_attackVelocity + LaunchTime;
    return std::fabs(avatarTime - hogTime) < TimingTolerance;
}

// Needs a cannon; DoAI checks for one before calling. The hog stays in place until Launching has
// lasted LaunchTime, as its axial speed is still 0.
void SeaHog::Fire()
{
    PlayAnimation("Attack");
    m_cannon->PlayAttack();
    m_state = Launching;
    m_stateTimer = 0.0f;
}

void SeaHog::DoAI(float dt)
{
    switch (m_state) {
    // Leaves before the shared step at the end, which would pin a friend to the old firing line.
    case FriendState:
        Creature::DoAI(dt);
        return;
    case InBarrel: {
        // Without its cannon (a checkpoint that lost it) the hog stays in.
        const Avatar* avatar = GetLevel()->GetAvatar();
        if (m_spawned && m_cannon && avatar && !avatar->IsHiddenFromEnemies() &&
            PredictsHit(avatar->GetPosition(), avatar->GetVelocity()))
            Fire();
        break;
    }
    case Launching:
        m_stateTimer += dt;
        if (m_stateTimer > LaunchTime) {
            m_state = ShotOut;
            m_axialSpeed = m_attackVelocity;
        }
        break;
    case ShotOut:
        if (m_travel > m_attackDistance) {
            MoveTowards(m_axialSpeed, 0.0f, 1.0f, 0.5f, dt);
            if (m_axialSpeed < kSeaHogTurnSpeed) {
                PlayAnimation("Hide");
                m_state = TurningRound;
                m_stateTimer = 0.0f;
            }
        }
        break;
    case TurningRound:
        m_stateTimer += dt;
        SetHeading(m_axisAngle + 180.0f * Ease(std::clamp(m_stateTimer * 1.25f, 0.0f, 1.0f)));
        if (m_stateTimer > kTurnTime)
            m_state = SwimmingBack;
        MoveTowards(m_axialSpeed, 0.0f, 1.0f, 0.5f, dt);
        break;
    case SwimmingBack:
        MoveTowards(m_axialSpeed, -m_returnVelocity, 2.0f, 0.0f, dt);
        // Compares a distance with a speed: re-entry starts about one second's swim from home, so
        // at return velocity 2 it starts 2 units out.
        if (m_travel < m_returnVelocity) {
            PlayAnimation("BadAgain");
            // Starting below zero holds the heading for 0.2 seconds, because the clamp keeps the
            // turn at 0 until the timer is positive.
            m_stateTimer = -kReEnterDelay;
            m_state = ReEntering;
        }
        break;
    case ReEntering: {
        m_stateTimer += dt;
        const float back = m_axisAngle + 180.0f;
        SetHeading(back + Ease(std::clamp(m_stateTimer / kReEnterTime, 0.0f, 1.0f)) * AngleDifference(back, m_axisAngle));
        // Slows to at most 0.2 units per second for the last stretch; a return velocity of 0.1
        // stays at 0.1.
        MoveTowards(m_axialSpeed, std::max(-m_returnVelocity, -0.2f), 0.7f, 0.0f, dt);
        if (m_travel <= 0.0f) {
            m_travel = 0.0f;
            m_axialSpeed = 0.0f;
            m_state = InBarrel;
            m_stateTimer = 0.0f;
        }
        break;
    }
    default:
        return;
    }
    m_travel += m_axialSpeed * dt;
    // The position is rebuilt from home each step, so a move made elsewhere does not last. Travel
    // can dip below 0 for one step on the way in, and the clamp keeps the hog from showing behind
    // its home.
    SetPosition(m_home + VectorFromAngle(m_axisAngle) * std::max(m_travel, 0.0f));
}

// Drawing -------------------------------------------------------------------------------------------

void SeaHog::QueueRender(RenderQueue& renderQueue, LightQueue& lightQueue, const Qel::Aabb2& view)
{
    // In its cannon the cannon draws it.
    if (!m_cannon)
        Creature::QueueRender(renderQueue, lightQueue, view);
}

void SeaHog::DebugDraw()
{
    Creature::DebugDraw();
    if (!IsFriend())
        DrawDebugLine(m_home, m_home + VectorFromAngle(m_axisAngle) * m_reach, 0xFFFF4040u);
}

// Checkpoint state ----------------------------------------------------------------------------------

void SeaHog::Fields(StateIo& io)
{
    io.Ref(m_cannon);
    io.Field(m_state);
    io.Require(m_state >= FriendState && m_state <= ReEntering, "a sea hog in state %d", m_state);
    // Compares with IsFriend, so the friend status must already be known when this runs.
    io.Require((m_state == FriendState) == IsFriend(), "a sea hog in state %d for a %s", m_state,
               IsFriend() ? "friend" : "enemy");
    io.Field(m_axisAngle);
    io.Field(m_home);
    io.Field(m_stateTimer);
    io.Field(m_travel);
    io.Field(m_axialSpeed);
    io.Field(m_reach);
    io.Field(m_attackDistance);
    io.Field(m_attackVelocity);
    io.Field(m_returnVelocity, StateIo::PositiveLimits);
    io.Require(m_reach >= 0.0f, "a sea hog reaching %g", double(m_reach));
}

void SeaHog::StateLoaded()
{
    Creature::StateLoaded();
    m_spawned = true;
    // Fire starts this animation and nothing replaces it before the turn, so both states share it.
    if (m_state == Launching || m_state == ShotOut)
        PlayAnimation("Attack");
    else if (BackTurned())
        PlayAnimation("Hide");
}

QEL_REGISTER_CLASS(SeaHog);
PELAMIRA_PLACEABLE_CLASS(SeaHog, 330);
