/*
 * Drives a steering creature whose thrust rises and falls in strokes, and runs its ink cycle on
 * top of the movement of GenericCreature. While the squid steers freely, DoAI sets this frame's
 * stroke and advances the ink state before the base class runs, so the base works with fresh
 * thrust and attitude. One clock, m_inkTime, serves aiming, the empty sac and the refill in turn,
 * so each change of state must set it back to zero. The cloud stays where it was sprayed and ends
 * on its first hit or when the empty time is over.
 */
#include "src/Game/Objects/Creatures/Squid.h"

#include "src/Common/GameUtils.h"
#include "src/Common/GameVariables.h"
#include "src/Common/PlaceableClasses.h"
#include "src/Common/SoundManager.h"
#include "src/Game/Avatar.h"
#include "src/Game/Level.h"
#include "src/Game/Objects/Creatures/ActorTimer.h"
#include "src/Game/StateIo.h"
#include "src/Game/TileCollision.h"

#include "QelEngine/Common/Graphic.h"

#include <cmath>
#include <numbers>

using Qel::Vector2;

namespace {

constexpr float kSquidVisualExtent = 2.0f;
constexpr float kSprayVisualExtent = 6.0f;
constexpr float kAimRange = 3.5f;
constexpr float kChaseSpeed = 0.3f;

} // namespace

Squid::Squid()
{
    SetRadius(0.4f);
    SetReferenceRadius(0.53f);
    SetVisualExtent(kSquidVisualExtent);
    SetFreeDamping(1.5f);
    // Holds only until the first Pulse, which works the thrust out again with the squid's speed.
    SetAttackThrust(g_vars.GenericAttackAcceleration * 4.0f);
    // It attacks by its strokes' thrust alone, not by a spring.
    SetAttackAcceleration(0.0f);
    SetScene(CreateCharacter("InkFish"));
    m_inkSac = GetScene()->GetChild("_Ink", true);
    m_pulseTimer = new ActorTimer;
    m_pulseTimer->SetElapsed(-500);
    // Must join the scene before the Advance below, or the random offset would not reach the
    // stroke timer.
    GetScene()->GetChildren().Add(m_pulseTimer);
    PlayAnimation("Normal");
    m_inkSac->PlayMarker("Normal");
    // Squids placed together do not stroke in step.
    GetScene()->Advance(int32_t(RandomRange(0.0f, 1.0f) * 999.0f));
}

bool Squid::WouldAim(const Vector2& position, float heading, const Vector2& avatarPosition,
                     const Vector2& avatarVelocity, bool weaker)
{
    // With h = (1, 0), an avatar at d = (-2, 0) swimming at (0.5, 0) passes: 4 < 12.25, the dot
    // product is -2, and 0.5 > 0.3. At (0, 0.5) it fails, as it is not following.
    const Vector2 h = VectorFromAngle(heading);
    const Vector2 d = avatarPosition - position;
    return weaker && d.GetSquaredLength() < kAimRange * kAimRange && h.Dot(d) < 0.0f &&
           avatarVelocity.Dot(h) > kChaseSpeed;
}

float Squid::StrokeScale(int32_t elapsedMs)
{
    // At 1225 ms p is 0.5 and the result 1; at a quarter stroke it is 0.5. The curve is even
    // around zero, so the timer's negative start gives valid shares too.
    const float p = std::fmod(float(elapsedMs) / float(StrokeMs), 1.0f);
    return (std::sin(2.0f * std::numbers::pi_v<float> * p - std::numbers::pi_v<float> / 2.0f) + 1.0f) / 2.0f;
}

int Squid::GetAttitude(const Avatar& avatar)
{
    const int attitude = GenericCreature::GetAttitude(avatar);
    // Only an attack is turned into flight; other attitudes pass through while the flee timer
    // runs.
    return attitude == Attack && m_fleeTimer > 0.0f ? Flee : attitude;
}

void Squid::Pulse()
{
    // Takes off one stroke and keeps the remainder, so 2500 ms becomes 50 and the rhythm does not
    // slip.
    if (m_pulseTimer->GetElapsed() > StrokeMs)
        m_pulseTimer->SetElapsed(m_pulseTimer->GetElapsed() - StrokeMs);
    SetAccelerationScale(StrokeScale(m_pulseTimer->GetElapsed()));
    SetAttackThrust(GetSpeed() * g_vars.GenericAttackAcceleration * 4.0f);
}

void Squid::Spray()
{
    PlayAnimation("Attack");
    m_inkSac->PlayMarker("Drain");
    m_inkTime = 0.0f;
    SetVisualExtent(kSprayVisualExtent);
    m_inkState = Empty;
    m_fleeTimer = g_vars.SquidDontAttackPlayerAfterSprayingInkTime;
    const float s = GetRadius() / GetReferenceRadius();
    m_cloudActive = true;
    // Centred where the squid would be in 0.2 s, then set back behind it in proportion to its
    // size. With the constructor's radii s is about 0.75, which gives a set-back of 0.3 and a
    // cloud radius of 0.9.
    m_cloudCentre = GetPosition() + GetVelocity() * 0.2f - VectorFromAngle(GetHeading()) * (0.4f * s);
    m_cloudRadius = 1.2f * s;
}

void Squid::UpdateInk(float dt, Avatar* avatar)
{
    switch (m_inkState) {
    case Ready:
        if (!avatar)
            return;
        if (WouldAim(GetPosition(), GetHeading(), avatar->GetPosition(), avatar->GetVelocity(),
                     IsWeakerThanAvatar(*avatar))) {
            m_inkTime += dt;
            if (m_inkTime > AimTime)
                Spray();
        } else {
            // Aim must be unbroken: one frame outside the conditions starts the 0.7 s again. A
            // missing avatar merely pauses it.
            m_inkTime = 0.0f;
        }
        return;
    case Empty:
        m_inkTime += dt;
        if (m_inkTime > EmptyTime) {
            m_inkState = Refilling;
            m_inkTime = 0.0f;
            m_inkSac->PlayMarker("Full");
            SetVisualExtent(kSquidVisualExtent);
            m_cloudActive = false;
        } else if (m_cloudActive && avatar &&
                   (avatar->GetPosition() - m_cloudCentre).GetSquaredLength() < m_cloudRadius * m_cloudRadius) {
            // Cleared before the avatar is inked, so one cloud inks at most once.
            m_cloudActive = false;
            avatar->ApplyInk();
        }
        return;
    default:
        m_inkTime += dt;
        if (m_inkTime > RefillTime) {
            m_inkState = Ready;
            m_inkTime = 0.0f;
        }
        return;
    }
}

void Squid::DoAI(float dt)
{
    if (m_fleeTimer > 0.0f)
        m_fleeTimer -= dt;
    // Outside free steering the ink clock stands still, while the flee timer above keeps running
    // down.
    if (GetSteeringState() == Free) {
        Pulse();
        UpdateInk(dt, GetLevel()->GetAvatar());
    }
    GenericCreature::DoAI(dt);
}

void Squid::QueueRender(RenderQueue& renderQueue, LightQueue& /*lightQueue*/, const Qel::Aabb2& view)
{
    if (IsInTrain())
        return;
    // Drawn above the other creatures, so that its ink covers them.
    QueueSceneRender(renderQueue, view, 4);
    UpdateDistanceGlow(renderQueue, view);
}

void Squid::DebugDraw()
{
    Creature::DebugDraw();
    if (m_cloudActive)
        DrawDebugCircle(m_cloudCentre, m_cloudRadius, 0xFF202020u);
}

void Squid::PlayAttackSound()
{
    PlaySoundGroup(SoundManager::MonsterAttack, 0.0f);
}

void Squid::PlayGetAwaySound()
{
    PlaySoundGroup(SoundManager::MonsterGetAway, 0.0f);
}

void Squid::PlayIdleSound()
{
    PlaySoundGroup(SoundManager::MonsterIdle, 0.0f);
}

void Squid::Fields(StateIo& io)
{
    io.Field(m_inkState);
    io.Require(m_inkState >= Ready && m_inkState <= Refilling, "a squid in ink state %d", m_inkState);
    io.Field(m_inkTime);
    // A NaN would fail every "greater than" test, and an empty sac would never refill.
    io.Require(std::isfinite(m_inkTime), "a squid ink time of %f", double(m_inkTime));
    io.Field(m_fleeTimer);
    io.Require(std::isfinite(m_fleeTimer), "a squid flee timer of %f", double(m_fleeTimer));
}

void Squid::StateLoaded()
{
    GenericCreature::StateLoaded();
    // The cloud is not kept: a squid read back cannot ink with an old spray.
    m_cloudActive = false;
    if (GetSteeringState() == Free) {
        if (m_inkState == Empty)
            m_inkSac->PlayMarker("Empty");
        else if (m_inkState == Refilling)
            m_inkSac->PlayMarker("Full");
    }
}

QEL_REGISTER_CLASS(Squid);
PELAMIRA_PLACEABLE_CLASS(Squid, 340);
