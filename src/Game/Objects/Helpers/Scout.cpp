/*
 * Runs the job of bringing back a stolen friend as a state machine: RaiseAlarm starts it from
 * Waiting, and Update moves it through Alarm, Chasing, Fetching and Returning until Done puts it
 * back to Waiting. The steering, facing and debug methods read the same m_state, so a change of
 * state changes how the Scout moves as well. m_delayTimer has two uses, the pause between jobs
 * while Waiting and the length of the alarm in Alarm. m_carrier takes the friend at the end of
 * Fetching and delivers it in Returning.
 */
#include "src/Game/Objects/Helpers/Scout.h"
#include "src/Game/Objects/Helpers/HelperEmotions.h"

#include "src/Common/GameUtils.h"
#include "src/Common/GameVariables.h"
#include "src/Game/Avatar.h"
#include "src/Game/Creature.h"
#include "src/Game/StateIo.h"
#include "src/Game/TailAttackedObject.h"
#include "src/Game/TileCollision.h"

#include "QelEngine/Common/Graphic.h"

#include <cmath>

QEL_REGISTER_CLASS(Scout);

namespace {

using Qel::Vector2;

constexpr float kAlarmDelay = 1.5f;
// A friend this near the avatar needs no fetching; the Scout lets its friend go this near.
constexpr float kScoutHomeRadius = 1.5f;
constexpr float kPickUpRadius = 0.3f;
constexpr float kScoutApproachStrength = 1.5f;
constexpr float kScoutApproachSideFactor = 1.5f;
// Negative because it multiplies the velocity: at a speed of 2 it gives an acceleration of 8
// against the motion.
constexpr float kScoutBrake = -4.0f;
constexpr float kScoutTurnSpeed = 0.05f;
constexpr uint32_t kScoutDebugColour = 0xFF00FFFFu;

} // namespace

Scout::Scout() : SerializableClass("Scout")
{
    if (m_scene)
        m_scene->PlayMarker("Idle");
    m_maxSpeed = 4.0f;
    m_scale = 0.8f;
    m_starSpacings[0] = 0.4f;
}

Scout::~Scout() = default;

float Scout::DelayBetweenReturns() const
{
    return GetListValue(g_vars.ScoutDelayBetweenFriendReturns, GetUpgradeLevel());
}

bool Scout::RaiseAlarm(Creature* thief, Creature* friendCreature)
{
    // One job at a time: a theft reported during a job or the pause after one is refused with
    // false and is not remembered. The countdown may stop a little below zero, which counts as run
    // out.
    if (m_state != Waiting || m_delayTimer > 0.0f || !thief || !friendCreature)
        return false;
    m_thief = thief;
    m_friend = friendCreature;
    m_state = Alarm;
    m_delayTimer = kAlarmDelay;
    if (m_scene)
        m_scene->PlayMarker("Alarm");
    return true;
}

// Ends a job whether it succeeded or not, so a failed chase costs the full delay too. The carrier
// is left alone; callers deal with its contents first.
void Scout::Done()
{
    m_friend = nullptr;
    m_thief = nullptr;
    m_state = Waiting;
    m_delayTimer = DelayBetweenReturns();
}

void Scout::PlayEmotion(bool cycle)
{
    static constexpr HelperEmotion kEmotions[] = {{"Idle02", 3.5f}, {"Idle03", 3.5f}, {"Idle04", 0.0f}};
    // The turn is shared by every Scout.
    static HelperEmotions emotions(kEmotions, 2);
    PlayEmotionFrom(emotions, cycle);
}

void Scout::GetFollowTarget(Vector2& target, Vector2& targetVelocity, bool& wander)
{
    if (m_state == Chasing && m_thief) {
        target = m_thief->GetPosition();
        // m_thief is a plain GameObject, so a velocity can be had just from thieves that are
        // TailAttackedObjects; others are followed as if standing still.
        auto* tailed = dynamic_cast<TailAttackedObject*>(m_thief);
        targetVelocity = tailed ? tailed->GetVelocity() : Vector2(0.0f, 0.0f);
        wander = false;
        return;
    }
    Helper::GetFollowTarget(target, targetVelocity, wander);
}

void Scout::AdjustFollowPoint(Vector2& acceleration)
{
    if (m_state == Fetching && m_friend) {
        acceleration += Approach(m_friend->GetPosition(), kScoutApproachStrength, kScoutApproachSideFactor);
        return;
    }
    // The Scout brakes on the spot while it shows the alarm or an emotion; Update turns it to -90
    // degrees under the same condition, so keep the two in step.
    if (m_state == Alarm || (m_state == Waiting && IsPlayingEmotion())) {
        acceleration += GetVelocity() * kScoutBrake;
        return;
    }
    Helper::AdjustFollowPoint(acceleration);
}

void Scout::Update(float dt)
{
    const Avatar* owner = GetOwner();
    // Without an owner nothing counts as near, so a freed friend is still fetched. Squares are
    // compared to save a root: 1.5 becomes 2.25.
    const auto nearOwner = [owner](const Vector2& at) {
        return owner && (at - owner->GetPosition()).GetSquaredLength() < kScoutHomeRadius * kScoutHomeRadius;
    };
    switch (m_state) {
    case Waiting:
        if (m_delayTimer > 0.0f)
            m_delayTimer -= dt;
        break;
    case Alarm:
        // With a dt of 0.5 the alarm's 1.5 runs out on the third call, and the chase begins within
        // that call.
        m_delayTimer -= dt;
        if (m_delayTimer <= 0.0f)
            m_state = Chasing;
        break;
    case Chasing:
        // A friend or thief that did not come back with a checkpoint ends the job.
        if (!m_friend || !m_thief) {
            Done();
            break;
        }
        // As long as the friend is held the chase goes on, with no limit on time or distance.
        if (m_friend->IsCaught())
            break;
        // The friend is free, so the thief no longer matters. Clearing it also keeps ForgetObject
        // from ending the job if the thief leaves the level during the fetch.
        m_thief = nullptr;
        if (nearOwner(m_friend->GetPosition()))
            Done();
        else
            m_state = Fetching;
        break;
    case Fetching:
        if (!m_friend || nearOwner(m_friend->GetPosition())) {
            Done();
            break;
        }
        if ((GetPosition() - m_friend->GetPosition()).GetSquaredLength() < kPickUpRadius * kPickUpRadius) {
            // Only a friend that is still free: the avatar may have taken it back meanwhile, or
            // it may be dying.
            if (m_friend->IsInTrain() || m_friend->IsCaught() || !m_friend->IsFriend() ||
                m_friend->GetState() != GameObject::Active) {
                Done();
                break;
            }
            m_state = Returning;
            m_carrier.PickUp(*m_friend);
        }
        break;
    case Returning:
        if (!m_friend) {
            Done();
        } else if (m_carrier.Deliver(*this, kScoutHomeRadius)) {
            Done();
            PlayEmotionMarker("Idle04", 0.0f);
        }
        break;
    default: break;
    }

    // Runs after the state is settled, so the base works with the new state; the facing and the
    // carrier below then use the velocity and position it leaves.
    Helper::Update(dt);

    if (m_state == Alarm || (m_state == Waiting && IsPlayingEmotion())) {
        RotateTowardsAngle(m_facing, -90.0f, 30.0f, 2.0f, dt);
    } else if (GetVelocity().GetLength() > kScoutTurnSpeed) {
        RotateTowardsAngle(m_facing, AngleFromVectorStepwise(GetVelocity()), 30.0f, 3.0f, dt);
    }
    m_carrier.Follow(GetPosition(), m_facing, dt);
}

void Scout::QueueRender(RenderQueue& renderQueue, LightQueue& lightQueue, const Qel::Aabb2& view)
{
    Helper::QueueRender(renderQueue, lightQueue, view);
    m_carrier.Draw(renderQueue, lightQueue, view);
}

void Scout::DebugDraw()
{
    if (m_state == Fetching && m_friend)
        DrawDebugLine(GetSimulatedPosition(), m_friend->GetPosition(), kScoutDebugColour);
    else
        Helper::DebugDraw();
}

void Scout::ForgetObject(GameObject* object)
{
    Helper::ForgetObject(object);
    m_carrier.ForgetObject(object);
    // Both are raw pointers, so losing either ends the job at once instead of leaving a dangling
    // one for the next Update.
    if (object && (object == m_thief || object == m_friend)) {
        Done();
    }
}

void Scout::Fields(StateIo& io)
{
    io.Field(m_state);
    io.Require(m_state >= Waiting && m_state <= Returning, "Scout state %d is outside 0..4", int(m_state));
    io.Ref(m_thief);
    io.Ref(m_friend);
    io.Field(m_delayTimer);
    // A NaN would fail the "<= 0" test in Alarm for good and hold the Scout there.
    io.Require(std::isfinite(m_delayTimer), "Scout delay timer %g is not a number", double(m_delayTimer));
    m_carrier.Fields(io);
}

void Scout::StateLoaded()
{
    Helper::StateLoaded();
    m_carrier.StateLoaded();
}

void Scout::Dismiss()
{
    m_carrier.HandOver(GetOwner());
    // The carrier is filled on the step into Returning, so that is the state to close here; a
    // chase or fetch under way carries on.
    if (m_state == Returning)
        Done();
}
