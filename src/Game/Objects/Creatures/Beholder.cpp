/*
 * Runs the beholder in two phases, split by m_full. While full, DoAI sets its speed from the kids
 * left, queues bursts in m_pending and lets ReleaseKid hand them one by one to the swarm that
 * Spawn made; Update handles the bite. When no kid is left, DoAI restores the radius and clears
 * m_full, after which the overrides fall through to GenericCreature and Update lets go of the
 * swarm. Spawn, or a loaded state, has to supply the speed and radius that the second phase needs.
 */
#include "src/Game/Objects/Creatures/Beholder.h"

#include "src/Common/GameUtils.h"
#include "src/Common/GameVariables.h"
#include "src/Common/ObjectKeys/CreatureKeys.h"
#include "src/Common/ObjectKeys/TailAttackedObjectKeys.h"
#include "src/Common/PlaceableClasses.h"
#include "src/Common/SoundManager.h"
#include "src/Game/Avatar.h"
#include "src/Game/Level.h"
#include "src/Game/Objects/Creatures/BeholderSwarm.h"
#include "src/Game/StateIo.h"
#include "src/Game/TileCollision.h"

#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/StringUtils.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using Qel::Vector2;

namespace {

constexpr float kBeholderRadius = 0.35f;
// Full, it is this much of its size.
constexpr float kFullSize = 0.7f;
constexpr float kBeholderUpright = -90.0f;
constexpr float kBurstReach = 2.5f;
constexpr float kLaunchSpeed = 3.0f;
constexpr float kBeholderBiteCooldown = 0.3f;
// The mouth's mood animation and the wait before the next.
constexpr float kMouthTime = 1.4f;
constexpr float kEmotionMin = 4.0f;
constexpr float kEmotionMax = 6.0f;
// It shows its mood only while this many kids or more are inside.
constexpr int kMoodyKids = 8;

} // namespace

Beholder::Beholder()
{
    SetRadius(kBeholderRadius);
    SetReferenceRadius(ReferenceRadius);
    SetVisualExtent(2.0f);
    m_rotationOffset = 90.0f;
    // The mouth is looked up in the scene, so the scene has to be set first; DoAI uses m_mouth
    // without a null test.
    SetScene(CreateCharacter("AquaticBeholder"));
    m_mouth = GetScene()->GetChild("Mouth", true);
    PlayAnimation("Normal");
}

// The y offset follows the kids left: 0.28 of the scale with all 15, 0.1 with none.
Vector2 Beholder::GetBitePoint() const
{
    const float s = Scale();
    return GetPosition() + Vector2(-0.01f * s, (float(m_kids) / float(FullKidCount) * 0.18f + 0.1f) * s);
}

Vector2 Beholder::GetLaunchPoint() const
{
    const float s = Scale();
    return GetPosition() + Vector2(-0.01f * s, 0.15f * s);
}

// From 0.36 of the scale with 15 kids down to 0.15 with none.
float Beholder::GetBiteReach() const
{
    return (float(m_kids) * 0.014f + 0.15f) * Scale();
}

// Level ---------------------------------------------------------------------------------------------

void Beholder::Spawn()
{
    // Taken before the radius shrinks below and DoAI starts to vary the speed; both values are
    // wanted again once the last kid is out.
    m_spawnSpeed = GetSpeed();
    m_spawnRadius = GetRadius();
    SetHeading(kBeholderUpright);
    // Radius and reference radius shrink by the same factor, so Scale() stays as it was: 0.35 /
    // 0.29 and 0.245 / 0.203 are both about 1.21.
    SetRadius(GetRadius() * kFullSize);
    SetReferenceRadius(GetReferenceRadius() * kFullSize);
    QEL_ASSERT_MSG(!m_swarm, "A beholder spawned twice");
    m_swarm = new BeholderSwarm;
    m_swarm->SetScale(Scale());
    m_swarm->SetPosition(GetPosition());
    GetLevel()->AddObject(m_swarm);
    GenericCreature::Spawn();
}

void Beholder::ReleaseSwarm()
{
    if (!m_swarm)
        return;
    m_swarm->Release();
    m_swarm = nullptr;
}

void Beholder::RemovedFromLevel(Level* level)
{
    // Gone for good: the swarm, if the level still holds it, goes its own way. A beholder that
    // only waits out of the level keeps it.
    if (m_swarm && GetState() == Dead && level->GetSwarms().IndexOf(m_swarm) != -1)
        ReleaseSwarm();
    GenericCreature::RemovedFromLevel(level);
}

void Beholder::ForgetObject(GameObject* object)
{
    // The pointer does not own the swarm, so it has to be dropped here or it would outlive the
    // object.
    if (object == m_swarm)
        m_swarm = nullptr;
    GenericCreature::ForgetObject(object);
}

// While full ------------------------------------------------------------------------------------------

bool Beholder::CanBeTailAttacked() const
{
    return !m_full && GenericCreature::CanBeTailAttacked();
}

bool Beholder::OnTailHit()
{
    // The hit counts, but a full beholder does not shrink.
    if (m_full)
        return true;
    return GenericCreature::OnTailHit();
}

bool Beholder::CanShrink()
{
    return !m_full && GenericCreature::CanShrink();
}

bool Beholder::IsWeakerThanAvatar(const Avatar& avatar) const
{
    return !m_full && GenericCreature::IsWeakerThanAvatar(avatar);
}

bool Beholder::IsVulnerable(int effectKind)
{
    return !m_full && GenericCreature::IsVulnerable(effectKind);
}

bool Beholder::CanBeFought() const
{
    return !m_full && GenericCreature::CanBeFought();
}

void Beholder::OnAvatarProximity(Avatar& avatar, bool weaker)
{
    if (!m_full)
        GenericCreature::OnAvatarProximity(avatar, weaker);
}

void Beholder::PlayAttackSound()
{
    PlaySoundGroup(SoundManager::MonsterAttack, 0.0f);
}

void Beholder::PlayGetAwaySound()
{
    PlaySoundGroup(SoundManager::MonsterGetAway, 0.0f);
}

void Beholder::PlayIdleSound()
{
    PlaySoundGroup(SoundManager::MonsterIdle, 0.0f);
}

// Behaviour ---------------------------------------------------------------------------------------------

void Beholder::Update(float dt)
{
    GenericCreature::Update(dt);
    // The base update may have taken the beholder out of the level, and the code below needs
    // GetLevel().
    if (!IsInLevel())
        return;
    Avatar* avatar = GetLevel()->GetAvatar();
    if (!IsFriend() && !IsCoolingDown() && m_full && avatar && !avatar->IsHurtOrDead() && !avatar->IsShocked()) {
        const float reach = avatar->GetOrbitRadius() + GetBiteReach();
        if ((avatar->GetPosition() - GetBitePoint()).GetSquaredLength() < reach * reach) {
            HurtAvatar(*avatar);
            SetAttackCooldown(kBeholderBiteCooldown);
        }
    }
    if (!m_full || IsFriend())
        ReleaseSwarm();
}

void Beholder::DoAI(float dt)
{
    if (GetSteeringState() == Free) {
        if (m_full) {
            // Linear in the kids left: BeholderSpeedFull with 15, BeholderSpeedEmpty with none,
            // and a third of the way from empty to full with 5.
            SetSpeed(g_vars.BeholderSpeedEmpty +
                     (g_vars.BeholderSpeedFull - g_vars.BeholderSpeedEmpty) * float(m_kids) / float(FullKidCount));
        } else {
            float speed = GetSpeed();
            MoveTowards(speed, m_spawnSpeed, 1.0f, 0.0f, dt);
            SetSpeed(speed);
        }
    }
    GenericCreature::DoAI(dt);
    // Asked again because the base AI has run in between; in another steering state the timers
    // stand still and no kid is released.
    if (GetSteeringState() != Free)
        return;
    if (m_full)
        SetHeading(kBeholderUpright);
    for (float* timer : {&m_burstCooldown, &m_emotionTimer, &m_mouthTimer})
        if (*timer > 0.0f)
            *timer -= dt;

    // Read once for the frame. A kid released below sets m_releasing, yet the test for the last
    // kid still sees the old value, so the beholder closes in the same frame.
    const bool busy = m_releasing || m_mouthTimer > 0.0f;
    if (!busy && m_emotionTimer <= 0.0f && m_pending == 0 && m_kids >= kMoodyKids) {
        m_mouth->PlayMarker("Emo1");
        m_mouthTimer = kMouthTime;
        m_emotionTimer = RandomRange(kEmotionMin, kEmotionMax);
    }
    const Avatar* avatar = GetLevel()->GetAvatar();
    if (avatar && IsSummonable() && !busy && m_pending == 0 && m_burstCooldown <= 0.0f && m_kids > 0 &&
        !avatar->IsHiddenFromEnemies() &&
        (avatar->GetPosition() - GetPosition()).GetSquaredLength() < kBurstReach * kBurstReach) {
        // A burst is only queued here, at most the kids left: an amount of 4 with 3 kids queues 3.
        // They leave one at a time, since m_releasing holds back the next until the scene has
        // stopped.
        m_pending = std::min(m_kids, g_vars.BeholderBurstAmount);
        m_burstCooldown = g_vars.BeholderTimeBetweenBursts;
    }
    if (avatar && !busy && m_pending > 0)
        ReleaseKid(*avatar);
    // Right after the last kid's release too: "End" then takes over from its "Go".
    if (!busy && m_full && m_kids == 0) {
        PlayAnimation("End");
        SetRadius(m_spawnRadius);
        SetReferenceRadius(ReferenceRadius);
        m_full = false;
    }
    if (m_releasing && IsSceneStopped())
        m_releasing = false;
}

void Beholder::ReleaseKid(const Avatar& avatar)
{
    const int previous = m_kids;
    --m_pending;
    --m_kids;
    // Numbers the release, not the kids left: 15 kids before it give Go1, the last kid gives Go15.
    PlayAnimation(Qel::Sprintf("Go%d", FullKidCount + 1 - previous));
    m_releasing = true;
    const Vector2 launch = GetLaunchPoint();
    Vector2 direction = (avatar.GetPosition() - launch).GetNormalized();
    if (avatar.HasFriends()) {
        // With friends round it, the kids come at the avatar from the side.
        const Vector2& v = avatar.GetVelocity();
        const float quarter = std::numbers::pi_v<float> / 4.0f;
        // The sign of the cross product tells to which side of the launch line the avatar moves,
        // and the shot turns 45 degrees accordingly; a still avatar gives 0 and takes -quarter.
        direction.Rotate(direction.y * v.x - v.y * direction.x > 0.0f ? quarter : -quarter);
    }
    if (m_swarm)
        m_swarm->AddKid(launch, direction * kLaunchSpeed);
}

void Beholder::DebugDraw()
{
    GenericCreature::DebugDraw();
    if (m_full) {
        DrawDebugCircle(GetBitePoint(), GetBiteReach(), 0xFFFF0000u);
        DrawDebugCircle(GetLaunchPoint(), 0.1f, 0xFF00FF00u);
    }
}

// Checkpoint state ------------------------------------------------------------------------------------------

void Beholder::Fields(StateIo& io)
{
    io.Ref(m_swarm);
    io.Field(m_spawnSpeed);
    io.Field(m_spawnRadius);
    io.Require(CreatureKeys::SpeedLimits.Holds(m_spawnSpeed) && TailAttackedObjectKeys::RadiusLimits.Holds(m_spawnRadius),
               "a beholder of spawn speed %g and spawn radius %g", double(m_spawnSpeed), double(m_spawnRadius));
    io.Field(m_kids);
    io.Require(m_kids >= 0 && m_kids <= FullKidCount, "a beholder with %d kids", m_kids);
    io.Field(m_full);
    io.Require(m_full || m_kids == 0, "an empty beholder with %d kids", m_kids);
    io.Field(m_releasing);
    io.Field(m_burstCooldown);
    io.Field(m_emotionTimer);
    // m_pending is bounded by m_kids, so m_kids has to be read first; ReleaseKid lowers both
    // together and keeps this true.
    io.Field(m_pending);
    io.Require(m_pending >= 0 && m_pending <= m_kids, "a beholder releasing %d kids", m_pending);
}

void Beholder::StateLoaded()
{
    GenericCreature::StateLoaded();
    if (GetSteeringState() != Free)
        return;
    // With 12 kids left this plays Go1 to Go3, the numbers ReleaseKid used for them.
    for (int out = 1; out <= FullKidCount - m_kids; ++out)
        PlayAnimation(Qel::Sprintf("Go%d", out));
    if (!m_full)
        PlayAnimation("End");
}

QEL_REGISTER_CLASS(Beholder);
PELAMIRA_PLACEABLE_CLASS(Beholder, 350);
