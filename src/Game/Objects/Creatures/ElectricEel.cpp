/*
 * Runs the eel as a chain of segments: the head is the front of m_segments and every other one is
 * dragged by its neighbour. An Update counts the timers down, lets Wander or Chase move the
 * object's position, which is the head, has LayOut pull the body after it, and then lets
 * ShockAndFlash test the avatar against the new places. QueueRender copies the places into the
 * scene's graphics and records m_visible, which the next Update reads to wake a sleeping eel.
 */
#include "src/Game/Objects/Creatures/ElectricEel.h"

#include "src/Common/GameUtils.h"
#include "src/Common/GameVariables.h"
#include "src/Common/ObjectKeys/ElectricEelKeys.h"
#include "src/Common/PlaceableClasses.h"
#include "src/Common/RenderQueue.h"
#include "src/Game/Avatar.h"
#include "src/Game/Level.h"
#include "src/Game/StateIo.h"
#include "src/Game/TileCollision.h"

#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/Log.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using Qel::Vector2;

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
// Wandering never goes faster than this.
constexpr float kWanderSpeed = 1.5f;
constexpr float kWanderSlowDown = 0.5f;
constexpr float kChaseSpeedUp = 1.5f;
constexpr float kFlashSpeedFactor = 1.3f;
constexpr float kWaveAmplitude = 40.0f;
constexpr float kHeadWave = 0.7f;
constexpr float kShockCooldown = 0.3f;
// Beyond the contact radius, the avatar this much closer makes it flash.
constexpr float kFlashMargin = 0.4f;
// The bounds grow by this many scene units.
constexpr float kElectricEelBoundsMargin = 300.0f;
// The sticky slow-down: at most to a quarter, recovered over the last second.
constexpr float kStickySlow = 0.75f;

} // namespace

void ElectricEel::Register()
{
    ElectricEelKeys::Declare<ElectricEel>();
}

// The order of the AddSegment calls is the order of the chain: each measures its distance to the
// segment added before it, and other methods take front() for the head. The scene's own scale is
// read here because QueueRender later overwrites it.
ElectricEel::ElectricEel() : m_scene(CreateCharacter("Eel"))
{
    m_baseScale = m_scene->GetScale().x;
    AddSegment(m_scene->GetChild("Head", false));
    for (const auto& entry : m_scene->GetChildren())
        if (entry.item->GetName() == "Part")
            AddSegment(entry.item);
    AddSegment(m_scene->GetChild("Tail", false));
    m_scene->PlayMarker("Normal");
}

ElectricEel::~ElectricEel() = default;

void ElectricEel::AddSegment(Qel::Actor* child)
{
    auto* graphic = Qel::DynamicCast<Qel::Graphic>(child);
    if (!graphic)
        QEL_PANIC("The eel's segment \"" + child->GetName() + "\" of the scene \"Eel\" is not a graphic");
    Segment segment;
    segment.graphic = graphic;
    if (!m_segments.empty())
        segment.restLength = (graphic->GetPosition() - m_segments.back().graphic->GetPosition()).GetLength();
    m_totalLength += segment.restLength;
    m_segments.push_back(segment);
}

// Level ------------------------------------------------------------------------------------------------

void ElectricEel::Spawn()
{
    m_mode = Asleep;
    const float s = GetWorldScale();
    // The body starts as a straight line behind the head. With rest lengths 0, 50 and 40 at world
    // scale 1, the segments lie 0, 50 and 90 units back.
    const Vector2 back = -VectorFromAngle(m_rotation);
    Vector2 at = GetPosition();
    for (Segment& segment : m_segments) {
        at += back * (segment.restLength * s);
        segment.position = at;
        segment.angle = m_rotation;
    }
    LayOut();
    BasicSwarm::Spawn();
}

void ElectricEel::StartWandering(float headingDegrees)
{
    m_path.Start(GetPosition(), headingDegrees * kDegreesToRadians, *GetLevel(), false);
}

// Puts the eel into its wandering state at once but leaves it inactive until Trigger, so it sets
// off without the wake-up test Update makes for a sleeping one.
void ElectricEel::BecomeTriggerTarget(GameObject* /*trigger*/)
{
    StartWandering(m_rotation);
    m_currentSpeed = std::min(m_speed, kWanderSpeed);
    m_mode = Wandering;
    Deactivate();
}

void ElectricEel::Trigger(GameObject* trigger)
{
    Activate(trigger->GetLevel());
}

// The swarm calls ----------------------------------------------------------------------------------------

int ElectricEel::FindNearestPart(float, float, float)
{
    return -1;
}

bool ElectricEel::HasPart(int) const
{
    return false;
}

Vector2 ElectricEel::GetPartPosition(int)
{
    return GetPosition();
}

void ElectricEel::KillPartsNear(float, float, float) {}
void ElectricEel::PushPartsFrom(float, float, float, int) {}
void ElectricEel::FreezePartsNear(float, float, float, float) {}

void ElectricEel::StickPartsInRect(const Qel::Aabb2& box)
{
    // Only the head's position counts, and a hit during the sticky time does not extend it: with 3
    // seconds left it stays at 3.
    if (m_stickyTimer > 0.0f || !box.Contains(GetPosition()))
        return;
    m_stickyTimer = StickyTime;
    if (m_flashTimer <= 0.0f)
        m_scene->PlayMarker("Sticky");
}

// The frame ------------------------------------------------------------------------------------------------

void ElectricEel::Update(float dt)
{
    if (m_stickyTimer > 0.0f) {
        m_stickyTimer -= dt;
        if (m_stickyTimer <= 0.0f)
            m_scene->PlayMarker(m_flashing ? "Attack" : "Normal");
    }
    // Down to the last second the factor is 0.25; with 0.4 seconds left it is 1 - 0.75 * 0.4 =
    // 0.7, and from zero on it is 1.
    const float slow = 1.0f - kStickySlow * std::clamp(m_stickyTimer, 0.0f, 1.0f);
    Level* level = GetLevel();
    Avatar* avatar = level->GetAvatar();

    if (m_mode == Asleep) {
        // m_visible comes from the last QueueRender, so an eel on screen wakes even when the
        // avatar is far away or missing. While it sleeps, the timers below stand still.
        if (!m_visible && (!avatar || !IsWithinDistance(*avatar, g_vars.CreatureActivateDistance)))
            return;
        StartWandering(m_rotation);
        m_currentSpeed = std::min(m_speed, kWanderSpeed);
        m_mode = Wandering;
    }
    // These run on the plain dt, so a sticky eel swims more slowly but flashes and recovers at its
    // usual pace. They may end slightly below zero.
    for (float* timer : {&m_flashTimer, &m_shockCooldown, &m_attackCooldown})
        if (*timer > 0.0f)
            *timer -= dt;
    const float t = slow * dt;
    if (m_mode == Wandering)
        Wander(t, slow);
    else
        Chase(t);
    // The body follows the head in steps of time: a frame of no time leaves it as it is.
    if (dt > 0.0f)
        LayOut();
    ShockAndFlash(avatar);
}

// Wander asks with the alert radius, Chase with the calm one. The attack cooldown set by a shock
// makes this fail, which sends a chasing eel back to wandering until the cooldown has run out.
bool ElectricEel::CanChase(const Avatar* avatar, float distance) const
{
    if (m_attackCooldown > 0.0f || !avatar || avatar->IsHiddenFromEnemies())
        return false;
    const float reach = avatar->GetOrbitRadius() + distance;
    const Vector2& P = avatar->GetPosition();
    const Vector2& from = GetPosition();
    return (P - from).GetSquaredLength() < reach * reach && !MovementBlockedByGrid(from.x, from.y, P.x, P.y, *GetLevel());
}

void ElectricEel::Wander(float t, float slow)
{
    // A chase may have left the eel faster than it wanders. It eases off by 0.5 per second, so
    // from 3 it takes 3 seconds to reach 1.5.
    if (m_currentSpeed > kWanderSpeed)
        m_currentSpeed = std::max(kWanderSpeed, m_currentSpeed - t * kWanderSlowDown);
    Level& level = *GetLevel();
    // Slowed twice: the path's time and the speed.
    m_path.Advance(m_currentSpeed * slow * t, level);
    SetPosition(m_path.position);
    m_rotation = m_path.heading;
    m_segments.front().angle = m_rotation;
    const Avatar* avatar = level.GetAvatar();
    if (avatar && avatar->GetInvincibilityTimer() <= 0.0f && CanChase(avatar, g_vars.ElectricEelAlertRadius))
        m_mode = Chasing;
}

void ElectricEel::Chase(float t)
{
    m_currentSpeed = std::min(m_currentSpeed + t * kChaseSpeedUp, m_speed);
    const float J = m_currentSpeed * (m_flashing ? kFlashSpeedFactor : 1.0f);
    m_wigglePhase += std::min(J, 1.0f) * t * 3.0f;
    if (m_wigglePhase > 2.0f * kPi)
        m_wigglePhase -= 2.0f * kPi;
    const Avatar* avatar = GetLevel()->GetAvatar();
    if (!CanChase(avatar, g_vars.ElectricEelCalmRadius)) {
        // The path starts from the angle of the head, wave included, so the eel swims on the way
        // its head points.
        StartWandering(m_segments.front().angle);
        m_mode = Wandering;
        m_wigglePhase = 0.0f;
        return;
    }
    const Vector2 d = avatar->GetPosition() - GetPosition();
    const float target = AngleFromVector(d);
    // A body of no length (coinciding children, or scale 0) turns without a cap.
    const float body = m_totalLength * GetWorldScale() * 1.7f;
    // This is a full turn in the time the eel swims 1.7 times its length, which keeps it from
    // spinning on the spot. At speed 2 with a body of 3.4 the cap is about 212 degrees per second.
    const float cap = body > 0.0f ? J * 360.0f / body : -1.0f;
    RotateTowardsAngle(m_rotation, target, 35.0f, 1.5f, t, cap);
    const float u = std::fabs(AngleDifference(m_rotation, target));
    // The swing fades as the eel points away from the avatar: full at 0 degrees off, half at 45,
    // none from 90 on. At 45 degrees and the crest of the sine, the movement swings by 20 degrees
    // and the head by 14, while m_rotation stays free of the wave.
    const float amplitude = u < 90.0f ? 1.0f - u / 90.0f : 0.0f;
    const float wave = std::sin(m_wigglePhase) * amplitude * kWaveAmplitude;
    m_segments.front().angle = m_rotation + kHeadWave * wave;
    SetPosition(GetPosition() + VectorFromAngle(m_rotation + wave) * (J * t));
}

// Works from the head back, because each segment is set against the already moved one before it.
// It slides along the line to that one until it is its rest length away: with the previous one at
// (0, 0), a segment at (30, 40) and a length of 40, it lands on (24, 32).
void ElectricEel::LayOut()
{
    const float s = GetWorldScale();
    m_segments.front().position = GetPosition();
    for (size_t i = 1; i < m_segments.size(); ++i) {
        Segment& segment = m_segments[i];
        const Vector2& previous = m_segments[i - 1].position;
        Vector2 d = segment.position - previous;
        if (d.Normalize() > 0.0f)
            segment.angle = std::atan2(-d.y, -d.x) * kRadiansToDegrees;
        else
            // On top of the previous one: it keeps its direction.
            d = -VectorFromAngle(segment.angle);
        segment.position = previous + d * (segment.restLength * s);
    }
    UpdateBounds();
}

void ElectricEel::UpdateBounds()
{
    const float s = GetWorldScale();
    m_bounds = Qel::Aabb2();
    for (const Segment& segment : m_segments)
        m_bounds.AddPoint(segment.position);
    m_bounds.Inflate(Vector2(kElectricEelBoundsMargin * s, kElectricEelBoundsMargin * s));
}

size_t ElectricEel::NearestSegment(const Vector2& point, float& squaredDistance) const
{
    size_t nearest = 0;
    squaredDistance = (m_segments.front().position - point).GetSquaredLength();
    for (size_t i = 1; i < m_segments.size(); ++i) {
        const float q = (m_segments[i].position - point).GetSquaredLength();
        if (q < squaredDistance) {
            squaredDistance = q;
            nearest = i;
        }
    }
    return nearest;
}

// Begins a flash, shocks, then ends the flash, in that order, so a flash can shock in the frame it
// begins and in the one it ends. m_flashTimer serves both for the time left in a flash and for the
// pause after it; m_flashing tells which.
void ElectricEel::ShockAndFlash(Avatar* avatar)
{
    const float contact = GetContactRadius();
    if (!m_flashing && m_flashTimer <= 0.0f && avatar && !avatar->IsHiddenFromEnemies() &&
        avatar->GetInvincibilityTimer() <= 0.0f) {
        const float reach = avatar->GetOrbitRadius() + contact + kFlashMargin;
        Qel::Aabb2 near = m_bounds;
        near.Inflate(Vector2(reach, reach));
        float q = 0.0f;
        if (near.Contains(avatar->GetPosition()) && (NearestSegment(avatar->GetPosition(), q), q < reach * reach)) {
            m_scene->PlayMarker("Attack");
            m_flashing = true;
            m_flashTimer = g_vars.ElectricEelFlashTime;
        }
    }
    if (!m_flashing)
        return;
    // An avatar that stays in contact is shocked again about every 0.3 seconds while the flash
    // lasts.
    if (avatar && m_shockCooldown <= 0.0f) {
        float q = 0.0f;
        const size_t nearest = NearestSegment(avatar->GetPosition(), q);
        const float reach = avatar->GetOrbitRadius() + contact;
        if (q < reach * reach) {
            const Vector2& at = m_segments[nearest].position;
            avatar->ShockFrom(at.x, at.y);
            m_shockCooldown = kShockCooldown;
            m_attackCooldown = g_vars.ElectricEelTimeBetweenAttacks;
        }
    }
    if (m_flashTimer <= 0.0f) {
        m_scene->PlayMarker(m_stickyTimer > 0.0f ? "Sticky" : "Normal");
        m_flashing = false;
        m_flashTimer = g_vars.ElectricEelTimeBetweenFlashes;
    }
}

// Drawing --------------------------------------------------------------------------------------------------

void ElectricEel::QueueRender(RenderQueue& renderQueue, LightQueue& /*lightQueue*/, const Qel::Aabb2& view)
{
    // Recorded before the early return, since Update needs it to wake an eel that has just come
    // into view.
    m_visible = m_bounds.Intersects(view);
    const float s = GetWorldScale();
    // A flashing eel is drawn off screen too; one of scale 0 shows nothing.
    if ((!m_visible && !m_flashing) || s == 0.0f)
        return;
    const Vector2& head = m_segments.front().position;
    for (Segment& segment : m_segments) {
        // The scene is placed at the head and scaled by s, so offsets are divided by s first: 50
        // world units at s = 0.5 become 100 in the scene.
        segment.graphic->SetPosition((segment.position - head) / s);
        segment.graphic->SetRotation(segment.angle);
    }
    m_scene->SetPosition(head);
    m_scene->SetScale(Vector2(s, s));
    renderQueue.Add(m_scene.get(), 2);
}

void ElectricEel::DebugDraw()
{
    const Qel::Aabb2& b = m_bounds;
    const Vector2 corners[4] = {b.min, Vector2(b.max.x, b.min.y), b.max, Vector2(b.min.x, b.max.y)};
    for (int i = 0; i < 4; ++i)
        DrawDebugLine(corners[i], corners[(i + 1) % 4], 0xFFFFFFFFu);
    if (m_mode == Wandering)
        DrawDebugCircle(GetPosition(), g_vars.ElectricEelAlertRadius, 0xFFFFFF00u);
    else if (m_mode == Chasing)
        DrawDebugCircle(GetPosition(), g_vars.ElectricEelCalmRadius, 0xFFFF0000u);
    const float contact = GetContactRadius();
    for (const Segment& segment : m_segments) {
        DrawDebugCircle(segment.position, contact, 0xFFFF8000u);
        DrawDebugCircle(segment.position, contact + kFlashMargin, 0x80FF8000u);
    }
}

// Checkpoint state ---------------------------------------------------------------------------------------------

void ElectricEel::Fields(StateIo& io)
{
    // Rest lengths and graphics are not stored because the constructor takes them from the scene,
    // nor are the bounds, which StateLoaded rebuilds from the segment positions.
    m_path.Fields(io);
    io.Field(m_mode);
    io.Require(m_mode >= Asleep && m_mode <= Chasing, "eel state %d", m_mode);
    for (float* value : {&m_rotation, &m_wigglePhase, &m_scale, &m_speed, &m_currentSpeed, &m_flashTimer,
                         &m_shockCooldown, &m_attackCooldown}) {
        io.Field(*value);
        io.Require(std::isfinite(*value), "an eel value of %g", double(*value));
    }
    io.Field(m_flashing);
    io.Field(m_stickyTimer);
    io.Require(std::isfinite(m_stickyTimer), "an eel sticky for %g s", double(m_stickyTimer));
    const uint32_t count = io.Count(m_segments.size());
    // The loop below runs over the segments of the scene, so a saved state with another count
    // would be read out of step.
    io.Require(count == m_segments.size(), "an eel of %u segments for a scene of %u", count,
               unsigned(m_segments.size()));
    for (Segment& segment : m_segments) {
        io.Field(segment.position);
        io.Field(segment.angle);
        io.Require(std::isfinite(segment.position.x) && std::isfinite(segment.position.y) &&
                       std::isfinite(segment.angle),
                   "an eel segment at %g, %g", double(segment.position.x), double(segment.position.y));
    }
}

// The marker is not stored but picked again from the loaded values, with a flash taking precedence
// over stickiness.
void ElectricEel::StateLoaded()
{
    BasicSwarm::StateLoaded();
    if (m_flashing)
        m_scene->PlayMarker("Attack");
    else if (m_stickyTimer > 0.0f)
        m_scene->PlayMarker("Sticky");
    UpdateBounds();
}

QEL_REGISTER_CLASS(ElectricEel);
PELAMIRA_PLACEABLE_CLASS(ElectricEel, 300);
