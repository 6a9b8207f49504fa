/*
 * Runs an ambusher as a cycle of phases: DoAI picks the step method, and each step moves the
 * chaser and decides when the next phase begins. One timer serves the scan, the charge and the
 * wait, so each change of phase that needs it sets it anew. The speed carries over between steps
 * in the same way. Conversion through ResetSize leaves the cycle, and the base class then does the
 * steering.
 */
#include "src/Game/Objects/Creatures/Chaser.h"

#include "src/Common/GameUtils.h"
#include "src/Common/GameVariables.h"
#include "src/Common/PlaceableClasses.h"
#include "src/Game/Level.h"
#include "src/Game/StateIo.h"

#include <algorithm>
#include <cmath>

using Qel::Vector2;

namespace {

constexpr float kChaserRadius = 0.37f;
constexpr float kChaserReferenceRadius = 0.29f;
constexpr float kChaserVisualExtent = 2.0f;
// The phase methods below move the chaser without setting a heading.
constexpr float kChaserHeading = -90.0f;
// Bullets shrink it by this much; below the friend radius it turns.
constexpr float kChaserBulletDamage = 0.01f;
constexpr float kChaserFriendRadius = 0.23f;
// Seconds between scans at the post: after coming home, and while nothing was found.
constexpr float kFirstScanMin = 1.0f;
constexpr float kFirstScanMax = 2.0f;
constexpr float kRescanMin = 0.2f;
constexpr float kRescanMax = 1.0f;

} // namespace

Chaser::Chaser()
{
    // The random start keeps chasers made together from all scanning in the same step.
    m_timer = RandomRange(kFirstScanMin, kFirstScanMax);
    SetRadius(kChaserRadius);
    SetReferenceRadius(kChaserReferenceRadius);
    SetVisualExtent(kChaserVisualExtent);
    SetScene(CreateCharacter("Chaser"));
    PlayAnimation("Ambush");
    SetHeading(kChaserHeading);
}

bool Chaser::IsChaseable(const Creature* creature)
{
    return creature && creature->IsFriend() && !creature->IsInTrain() && !creature->IsCaught() &&
           !creature->GetTargetHouse();
}

void Chaser::DoAI(float dt)
{
    // The post is taken once. Both values are saved, so a chaser loaded in mid-charge does not
    // take that spot for its post.
    if (!m_homeSet) {
        m_home = GetPosition();
        m_homeSet = true;
    }
    switch (m_phase) {
    case Ambush:
        WaitInAmbush(dt);
        break;
    case Charge:
        ChargeAtTarget(dt);
        break;
    case CalmDown:
        m_timer -= dt;
        if (m_timer < 0.0f) {
            m_phase = Returning;
            // The charge can end with a speed just below zero, and ReturnHome speeds up from
            // whatever is left here.
            m_speed = 0.0f;
        }
        break;
    case Returning:
        ReturnHome(dt);
        break;
    default:
        Creature::DoAI(dt);
        break;
    }
}

void Chaser::WaitInAmbush(float dt)
{
    m_timer -= dt;
    if (m_timer < 0.0f) {
        // The first match in the level's list is taken, not the nearest friend.
        for (const auto& entry : GetLevel()->GetFriends()) {
            Creature* candidate = entry.item;
            if (!IsChaseable(candidate) || !IsWithinDistance(*candidate, g_vars.ChaserAttackRadius))
                continue;
            m_target = candidate;
            m_phase = Charge;
            m_speed = 0.0f;
            m_timer = g_vars.ChaserAttackTime;
            PlayAnimation("Charge");
            return;
        }
        m_timer = RandomRange(kRescanMin, kRescanMax);
    }
    // Held at the post, whatever pushed it.
    SetPosition(m_home);
}

void Chaser::ChargeAtTarget(float dt)
{
    m_timer -= dt;
    // A forgotten target is null, which IsChaseable rejects, so it falls to the braking branch.
    if (m_timer > 0.0f && IsChaseable(m_target)) {
        m_speed = std::min(m_speed + g_vars.ChaserAttackAcceleration * dt, GetSpeed() * g_vars.ChaserAttackSpeed);
    } else {
        m_speed -= g_vars.ChaserAttackDeceleration * dt;
        // Losing the target ends the charge at once, whatever the speed, and keeps the code below
        // from using a null pointer.
        if (m_speed < 0.0f || !m_target) {
            m_phase = CalmDown;
            m_timer = g_vars.ChaserWaitBeforeReturnTime;
            PlayAnimation("CalmDown");
            m_target = nullptr;
            return;
        }
    }
    // A target that stopped being chaseable is still followed while the speed runs down.
    const Vector2 d = m_target->GetPosition() - GetPosition();
    if (d.GetSquaredLength() < g_vars.FriendChasedPanicRadius * g_vars.FriendChasedPanicRadius)
        m_target->StartPanic(g_vars.FriendChasedPanicTime, g_vars.FriendChasedPanicSpeed);
    SetPosition(GetPosition() + d.GetNormalized() * (dt * m_speed));
}

void Chaser::ReturnHome(float dt)
{
    m_speed = std::min(m_speed + g_vars.ChaserReturnAcceleration * dt, g_vars.ChaserReturnSpeed);
    const Vector2 d = m_home - GetPosition();
    const float step = m_speed * dt;
    // This is the squared distance, so it is compared with the squared step. At speed 2 and dt 0.1
    // the step is 0.2; with 0.15 left, 0.04 exceeds 0.0225 and the chaser lands on the post
    // instead of passing it.
    const float remaining = d.GetSquaredLength();
    // At the post already, it is home even without a step.
    if (step * step > remaining || remaining == 0.0f) {
        SetPosition(m_home);
        m_phase = Ambush;
        PlayAnimation("BackToAmbush");
        m_timer = RandomRange(kFirstScanMin, kFirstScanMax);
        return;
    }
    SetPosition(GetPosition() + d.GetNormalized() * step);
}

void Chaser::ForgetObject(GameObject* object)
{
    // The next charge step sees the null and calms down.
    if (m_target == object)
        m_target = nullptr;
    Creature::ForgetObject(object);
}

bool Chaser::OnTailHit()
{
    if (IsFriend())
        return true;
    // In single precision, as the radius is kept: the fifteenth hit of a default chaser converts it.
    ShrinkFromBullet(kChaserBulletDamage, kChaserFriendRadius);
    return true;
}

void Chaser::ResetSize()
{
    // Fields demands that this phase and being a friend go together.
    m_phase = Befriended;
    Creature::ResetSize();
}

void Chaser::Fields(StateIo& io)
{
    io.Field(m_phase);
    io.Require(m_phase >= Ambush && m_phase <= Befriended, "chaser state %d", m_phase);
    io.Require((m_phase == Befriended) == IsFriend(), "chaser state %d for a %s", m_phase,
               IsFriend() ? "friend" : "enemy");
    io.Field(m_speed);
    io.Field(m_timer);
    // A NaN timer would never compare below zero, and the ambush would never scan again.
    io.Require(std::isfinite(m_speed) && std::isfinite(m_timer), "chaser speed %f, timer %f", double(m_speed),
               double(m_timer));
    io.Ref(m_target);
    io.Field(m_home);
    io.Require(std::isfinite(m_home.x) && std::isfinite(m_home.y), "chaser home %f, %f", double(m_home.x),
               double(m_home.y));
    io.Field(m_homeSet);
}

void Chaser::StateLoaded()
{
    Creature::StateLoaded();
    // The constructor already plays the ambush animation. Returning has none of its own: it still
    // shows the one begun on calming down.
    if (m_phase == Charge)
        PlayAnimation("Charge");
    else if (m_phase == CalmDown || m_phase == Returning)
        PlayAnimation("CalmDown");
}

QEL_REGISTER_CLASS(Chaser);
PELAMIRA_PLACEABLE_CLASS(Chaser, 40);
