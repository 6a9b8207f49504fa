/*
 * Runs a swim cycle on a vertical track, where up is towards smaller y. The state goes from
 * Waiting to FirstSwim and then alternates between Relaxing and Swimming. An update runs the swim
 * first and then tests the tentacles against the avatar. During a swim m_phase advances, and
 * GetPulseWeight turns it into a weight that sets both the speed and how far the blocker circle
 * runs ahead of the body. Spawn has to fix the two ends of the track before an update can move
 * along it.
 */
#include "src/Game/Objects/Props/Jellyfish.h"

#include "src/Common/GameUtils.h"
#include "src/Common/LightQueue.h"
#include "src/Common/PlaceableClasses.h"
#include "src/Common/RenderQueue.h"
#include "src/Game/Avatar.h"
#include "src/Game/Level.h"
#include "src/Game/StateIo.h"
#include "src/Game/TileCollision.h"

#include "QelEngine/Common/Aabb2.h"
#include "QelEngine/Common/Animator.h"
#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/PropertyInfo.h"
#include "QelEngine/Common/StringUtils.h"

#include <cmath>
#include <numbers>

using Qel::Vector2;

namespace {

// The bell's reach and the tentacles' offset, in the scene's units.
constexpr float kBellRadius = 70.0f;
constexpr float kBellOffset = 35.0f;
constexpr float kBellPulseOffset = 120.0f;
constexpr float kTentacleOffset = 100.0f;
constexpr float kRenderHalfWidth = 400.0f;
constexpr float kRenderAbove = 400.0f;
constexpr float kRenderBelow = 800.0f;
constexpr float kJellyfishLightRadius = 800.0f;
constexpr uint32_t kJellyfishLightColour = 0xFFFFFFFFu;
// The swim pulse repeats every this many units of phase; the first half of a pulse coasts.
constexpr float kPulseLength = 3.0f;
// The pulse weight peaks at this phase, so the swim's base speed can change here without a jump.
constexpr float kCoastPhase = 1.5f;
constexpr float kCruiseFactor = 0.4f;
// The stop at the top of the track: the speed decays at this rate, and by at least this much a
// second, so that it really comes to rest.
constexpr float kStopRate = 2.0f;
constexpr float kStopMinimum = 0.05f;
constexpr float kDriftRate = 1.0f;

// Every graphic of that name below the actor, and the actor itself.
template <class F>
void ForEachGraphicNamed(Qel::Actor& actor, const std::string& name, F&& f)
{
    if (auto* graphic = Qel::DynamicCast<Qel::Graphic>(&actor); graphic && graphic->GetName() == name)
        f(*graphic);
    for (const auto& entry : actor.GetChildren())
        ForEachGraphicNamed(*entry.item, name, f);
}

} // namespace

void Jellyfish::Register()
{
    JellyfishKeys::Declare<Jellyfish>();
}

Jellyfish::Jellyfish() : m_scene(CreateCharacter("Jellyfish"))
{
    // QueueRender overwrites the scene's own scale, so the original is kept here; reading it back
    // from the scene would apply m_scale again on every draw.
    m_sceneScale = m_scene->GetScale();
    m_scene->PlayMarker("Start");
}

Jellyfish::~Jellyfish() = default;

float Jellyfish::GetPulseWeight() const
{
    // Only the fraction of a pulse counts, so the phase may grow without limit. The sine is
    // shifted a quarter turn to start at its low point: phase 0 gives 0, 0.75 gives 0.5, 1.5 gives
    // 1 and 3 gives 0 again.
    const float cycles = m_phase / kPulseLength;
    const float fraction = cycles - std::floor(cycles);
    return (1.0f + std::sin(2.0f * std::numbers::pi_v<float> * fraction - std::numbers::pi_v<float> / 2.0f)) / 2.0f;
}

void Jellyfish::GetShockCircle(float orbitRadius, Vector2& center, float& radius) const
{
    // The circle hangs below the position, on the tentacles. Adding the orbit radius lets
    // UpdateShock test the avatar as a single point.
    center = GetPosition() + Vector2(0.0f, kTentacleOffset * m_sceneScale.y * m_scale);
    radius = orbitRadius + (m_sceneScale.x + m_sceneScale.y) * m_scale * kBellRadius;
}

void Jellyfish::GetMotion(Vector2& motion) const
{
    // A unit direction chosen by state, not the current velocity; without a track it is zero.
    if (!HasTrack())
        motion = Vector2();
    else if (m_state == FirstSwim || m_state == Swimming)
        motion = Vector2(0.0f, -1.0f);
    else if (m_state == Relaxing)
        motion = Vector2(0.0f, 1.0f);
    else
        motion = Vector2();
}

bool Jellyfish::GetCircle(Vector2& center, float& radius) const
{
    // The circle's centre rides up with the pulse, from 35 scene units above the position at
    // weight 0 to 155 at weight 1. Outside a swim it stays at 35.
    const float w = (m_state == FirstSwim || m_state == Swimming) ? GetPulseWeight() : 0.0f;
    center = GetPosition() - Vector2(0.0f, (kBellOffset + kBellPulseOffset * w) * m_sceneScale.y * m_scale);
    radius = (m_sceneScale.x + m_sceneScale.y) * m_scale * kBellRadius;
    return true;
}

void Jellyfish::Spawn()
{
    m_startY = GetPosition().y;
    // Up is negative y: a start of 10 and a distance of 4 end the track at 6. A distance of 0 or
    // less leaves the end at or below the start, which HasTrack reports as no track.
    m_endY = m_startY - m_distance;
    m_state = Waiting;
    GameObject::Spawn();
}

void Jellyfish::Update(float dt)
{
    if (m_shockCooldown > 0.0f)
        m_shockCooldown -= dt;
    UpdateSwim(dt);
    UpdateShock();
}

void Jellyfish::UpdateSwim(float dt)
{
    if (m_state == Waiting) {
        m_initialDelay -= dt;
        if (m_initialDelay <= 0.0f) {
            m_state = FirstSwim;
            m_scene->PlayMarker("Normal");
            m_phase = 0.0f;
        }
        // The return also covers the frame in which the delay runs out, so movement starts with
        // the next update.
        return;
    }
    // A track of no length (a Distance of 0 or below): it stays where it is, in the state it is in.
    if (!HasTrack()) {
        m_verticalSpeed = 0.0f;
        return;
    }
    Vector2 position = GetPosition();
    if (m_state == FirstSwim || m_state == Swimming) {
        if (position.y > m_endY) {
            // The phase is not wrapped during a swim, so the starting base below holds only for
            // the first 1.5 units; after that the cruising base stays until the top.
            m_phase += m_animationSpeed * dt;
            float base = m_state == FirstSwim ? 0.0f : -m_downSpeed;
            if (m_phase >= kCoastPhase)
                base = m_upSpeed * m_scale * kCruiseFactor;
            // A blend from the base speed to m_upSpeed by the pulse weight, negated because up is
            // negative. With an up speed of 1 and a scale of 1, phase 3 gives -0.4 and phase 4.5
            // gives -1. A later swim starts from -m_downSpeed, so it first still sinks and then
            // turns upwards.
            m_verticalSpeed = -base - (m_upSpeed - base) * GetPulseWeight();
        } else if (MoveTowards(m_verticalSpeed, 0.0f, kStopMinimum, kStopRate, dt)) {
            // The pose has to be recorded before the marker is played, while the scene still shows
            // the end of the swim.
            PrepareRelaxPose();
            m_scene->PlayMarker("Relax");
            m_state = Relaxing;
        }
    } else if (position.y < m_startY) {
        // The speed eases towards the sinking speed, so the descent begins gently from rest.
        MoveTowards(m_verticalSpeed, m_downSpeed * m_scale, 0.0f, kDriftRate, dt);
    } else {
        m_scene->PlayMarker("Normal");
        m_state = Swimming;
        m_phase = 0.0f;
    }
    // Reached in the frames that change state too, so the speed left over is still applied.
    position.y += m_verticalSpeed * dt;
    SetPosition(position);
}

void Jellyfish::UpdateShock()
{
    Avatar* avatar = GetLevel()->GetAvatar();
    if (!avatar || m_shockCooldown > 0.0f)
        return;
    Vector2 center;
    float radius = 0.0f;
    GetShockCircle(avatar->GetOrbitRadius(), center, radius);
    // Squared lengths are compared, which spares a square root.
    if ((avatar->GetPosition() - center).GetSquaredLength() < radius * radius) {
        avatar->ShockFrom(GetPosition().x, GetPosition().y);
        m_shockCooldown = ShockInterval;
    }
}

void Jellyfish::PrepareRelaxPose()
{
    const Qel::Marker* relax = m_scene->GetMarkers().Find("Relax");
    if (!relax) {
        // Warns once per jellyfish, since this runs at the top of every swim.
        if (!m_relaxMarkerWarned)
            Qel::Warning(Qel::Sprintf("Jellyfish \"%s\": the scene has no marker \"Relax\"\n", Qel::ShownInMessage(GetName()).c_str()));
        m_relaxMarkerWarned = true;
        return;
    }
    const int32_t frame = relax->frame;
    ForEachGraphicNamed(*m_scene, "Interpolated", [frame](Qel::Graphic& graphic) {
        for (const char* property : {"Rotation", "Position", "Scale"}) {
            Qel::Animator* animator = graphic.GetAnimators().FindByProperty(property);
            uint32_t index = 0;
            // Only a key that already exists on the marker's frame is recorded again, with its own
            // attributes passed back; animators without one are left alone.
            if (animator && animator->FindKey(frame, index))
                animator->RecordKey(graphic, frame, animator->GetKeyAttributes(index));
        }
    });
}

void Jellyfish::QueueRender(RenderQueue& renderQueue, LightQueue& lightQueue, const Qel::Aabb2& view)
{
    const Vector2 position = GetPosition();
    const Vector2 scale = m_sceneScale * m_scale;
    // The box reaches twice as far down as up, to take in the tentacles.
    const Qel::Aabb2 box(position.x - kRenderHalfWidth * scale.x, position.y - kRenderAbove * scale.y,
                         position.x + kRenderHalfWidth * scale.x, position.y + kRenderBelow * scale.y);
    const bool inView = box.Intersects(view);
    if (inView || m_state == Swimming) {
        // Out of view a swimming jellyfish goes on in the lighting's pass, so its pulse runs on.
        m_scene->SetPosition(position);
        m_scene->SetScale(scale);
        renderQueue.Add(m_scene.get(), inView ? 2 : 0, m_animationSpeed);
        if (inView)
            m_particlesCleared = false;
    } else if (!m_particlesCleared) {
        // Done once per absence: the flag is cleared again only when the jellyfish comes back into
        // view.
        ClearParticlesRecursive(*m_scene);
        m_particlesCleared = true;
    }
    // The light is tested by itself because it reaches much further than the body. With both scene
    // scales at 0.01 and m_scale 1 its radius is 16, against a half width of 4 for the box above.
    const float lightRadius = (m_sceneScale.x + m_sceneScale.y) * m_scale * kJellyfishLightRadius;
    const Qel::Aabb2 lit(position.x - lightRadius, position.y - lightRadius, position.x + lightRadius,
                         position.y + lightRadius);
    if (lit.Intersects(view))
        lightQueue.Add(position.x, position.y, Qel::Color(kJellyfishLightColour), lightRadius);
}

void Jellyfish::DebugDraw()
{
    const Vector2 position = GetPosition();
    const Vector2 scale = m_sceneScale * m_scale;
    const Vector2 corners[4] = {
        position + Vector2(-kRenderHalfWidth * scale.x, -kRenderAbove * scale.y),
        position + Vector2(kRenderHalfWidth * scale.x, -kRenderAbove * scale.y),
        position + Vector2(kRenderHalfWidth * scale.x, kRenderBelow * scale.y),
        position + Vector2(-kRenderHalfWidth * scale.x, kRenderBelow * scale.y),
    };
    for (int i = 0; i < 4; ++i)
        DrawDebugLine(corners[i], corners[(i + 1) % 4], 0xFF00FF00u);
    // The tentacles' circle without the avatar's orbit radius, so the real shock reach is larger
    // by that radius.
    DrawDebugCircle(position + Vector2(0.0f, kTentacleOffset * scale.y),
                    (m_sceneScale.x + m_sceneScale.y) * m_scale * kBellRadius, 0xFF0000FFu);
}

void Jellyfish::BecomeTriggerTarget(GameObject* /*trigger*/)
{
    // Taken out of play until Trigger activates it again.
    Deactivate();
}

void Jellyfish::Trigger(GameObject* trigger)
{
    // A waiting jellyfish is in no level; the one that triggers it is.
    if (trigger && trigger->IsInLevel())
        Activate(trigger->GetLevel());
}

void Jellyfish::Fields(StateIo& io)
{
    int32_t state = m_state;
    io.Field(state);
    io.Require(state >= Waiting && state <= Relaxing, "jellyfish state %d", state);
    // The number is checked before the cast, so m_state holds one of the four states whatever was
    // read.
    m_state = state >= Waiting && state <= Relaxing ? State(state) : Waiting;
    io.Field(m_sceneScale);
    io.Field(m_endY);
    io.Field(m_startY);
    io.Field(m_verticalSpeed);
    io.Field(m_scale);
    io.Field(m_upSpeed);
    io.Field(m_downSpeed);
    io.Field(m_distance);
    io.Field(m_initialDelay);
    io.Field(m_animationSpeed);
    io.Field(m_shockCooldown);
}

void Jellyfish::StateLoaded()
{
    GameObject::StateLoaded();
    // The phase is not among the saved fields, so a loaded swim begins a new pulse, and the marker
    // is restarted to go with it.
    m_phase = 0.0f;
    if (m_state == FirstSwim || m_state == Swimming)
        m_scene->PlayMarker("Normal");
    else if (m_state == Relaxing)
        m_scene->PlayMarker("Relax");
}

QEL_REGISTER_CLASS(Jellyfish);
PELAMIRA_PLACEABLE_CLASS(Jellyfish, 320);
