/*
 * Switches a jet between resting and erupting on one countdown, m_phaseTimer, and kills the avatar
 * when it is inside the jet. Update advances the phase first, then the sound and the danger test
 * follow from the new state. The jet's box is not stored but worked out from the timers by
 * GetJetBox, in a local frame where the jet points along +y. ToLocal brings the avatar into that
 * frame, and DebugDraw goes the other way.
 */
#include "src/Game/Objects/Props/Geyser.h"

#include "src/Common/GameUtils.h"
#include "src/Common/Layer.h"
#include "src/Common/PlaceableClasses.h"
#include "src/Common/RenderQueue.h"
#include "src/Common/SoundManager.h"
#include "src/Game/Avatar.h"
#include "src/Game/Level.h"
#include "src/Game/StateIo.h"
#include "src/Game/TileCollision.h"

#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/PropertyInfo.h"
#include "QelEngine/Common/SoundSystem.h"

#include <algorithm>
#include <cmath>

using Qel::Vector2;

namespace {

// Beyond the camera rectangle by this much an eruption is still heard.
constexpr float kHearingMarginX = 3.0f;
constexpr float kHearingMarginY = 3.5f;
constexpr float kSoundFadeOut = 0.6f;
// Beyond this squared distance the avatar is not tested against the jet.
constexpr float kDangerDistanceSquared = 16.0f;
// Half the side of the square around the geyser that is tested against the view, whichever way the
// jet points.
constexpr float kGeyserVisibleHalfSize = 2.5f;
constexpr uint32_t kJetColour = 0xFF0000FFu;

} // namespace

void Geyser::Register()
{
    GeyserKeys::Declare<Geyser>();
}

// The scene is made here and used without a null check by the other methods, so it must exist from
// construction on.
Geyser::Geyser() : m_scene(CreateItem("Geyser"))
{
    m_scene->PlayMarker("Min");
}

Geyser::~Geyser()
{
    // The eruption sound loops, so it is cut at once when its owner goes.
    StopSound(0.0f);
}

void Geyser::StopSound(float fade)
{
    // Makes repeated calls harmless: UpdateSound calls this on every update without an audible
    // eruption. Clearing the channel below lets the next eruption start a new one.
    if (m_soundChannel == 0)
        return;
    Qel::SoundSystem::Instance().StopChannel(m_soundChannel, fade);
    m_soundChannel = 0;
}

Qel::Aabb2 Geyser::GetJetBox() const
{
    if (m_phase == Erupting) {
        // The countdown gives the time since the start: an eruption time of 3 with 2.5 left means
        // 0.5 has passed. The jet's far end grows with that over GrowTime and then stays at full
        // length.
        const float grown = std::min((m_eruptionTime - m_phaseTimer) / GrowTime, 1.0f);
        return Qel::Aabb2(-JetHalfWidth, 0.0f, JetHalfWidth, JetLength * grown);
    }
    // After an eruption the near end moves outwards while the far end stays, so the jet empties
    // from its base. With half of SubsideTime left, the box covers the outer half of JetLength.
    if (m_subsidingTime > 0.0f)
        return Qel::Aabb2(-JetHalfWidth, JetLength - m_subsidingTime / SubsideTime * JetLength, JetHalfWidth,
                          JetLength);
    // An empty box means no jet, and the callers test for it.
    return Qel::Aabb2();
}

// Undoes the rotation that QueueRender gives the scene. At direction 90 nothing turns; at
// direction 0 a point 2 units along +x becomes (0, 2), which lies on the jet's axis.
Vector2 Geyser::ToLocal(const Vector2& world) const
{
    const float radians = (m_direction - 90.0f) * kDegreesToRadians;
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    const Vector2 d = world - GetPosition();
    return Vector2(d.x * c + d.y * s, -d.x * s + d.y * c);
}

// Volume falls off as one over the distance, so 4 units away gives 0.25.
void Geyser::SoundVolumePan(const Vector2& position, const Vector2& camera, float& volume, float& pan)
{
    const Vector2 d = position - camera;
    const float distance = d.GetLength();
    // Full volume within a unit of the centre: no division by a vanishing distance.
    volume = distance > 1.0f ? 1.0f / distance : 1.0f;
    if (!(volume >= 0.0f))
        volume = 1.0f;
    pan = SoundPan(d.x);
}

void Geyser::Spawn()
{
    m_scene->PlayMarker("Min");
    // The initial delay replaces the idle time for the first rest.
    m_phaseTimer = m_initialDelay;
    m_phase = Resting;
    GameObject::Spawn();
}

void Geyser::Update(float dt)
{
    if (m_phase == Resting) {
        // The old jet keeps subsiding while the geyser is off. Just the countdown to the next
        // eruption pauses, and it resumes where it stopped.
        m_subsidingTime = std::max(m_subsidingTime - dt, 0.0f);
        if (m_enabled) {
            m_phaseTimer -= dt;
            if (m_phaseTimer < 0.0f) {
                m_phaseTimer = m_eruptionTime;
                m_phase = Erupting;
                m_scene->PlayMarker("Max");
            }
        }
    } else {
        // An eruption runs to its end even when the geyser was switched off meanwhile.
        m_phaseTimer -= dt;
        if (m_phaseTimer < 0.0f) {
            m_phaseTimer = m_idleTime;
            // Subsiding runs inside the idle time, not before it, so it does not lengthen the
            // cycle.
            m_subsidingTime = SubsideTime;
            m_phase = Resting;
            m_scene->PlayMarker("Min");
        }
    }
    UpdateSound();
    UpdateDanger();
}

// Needs a level. The loop is stopped when the eruption ends or the geyser leaves the hearing
// range, and starts again if it returns while still erupting.
void Geyser::UpdateSound()
{
    Level* level = GetLevel();
    Qel::Aabb2 hearing = level->GetViewRect();
    hearing.Inflate(Vector2(kHearingMarginX, kHearingMarginY));
    const bool audible = m_phase == Erupting && hearing.Contains(GetPosition());
    if (!audible) {
        StopSound(kSoundFadeOut);
        return;
    }
    float volume = 1.0f;
    float pan = 0.0f;
    SoundVolumePan(GetPosition(), level->GetCameraCenter(), volume, pan);
    if (m_soundChannel != 0) {
        Qel::SoundSystem& sound = Qel::SoundSystem::Instance();
        sound.SetChannelVolume(m_soundChannel, volume, 0.0f);
        sound.SetChannelPan(m_soundChannel, pan, 0.0f);
    } else {
        m_soundChannel = g_soundManager.PlayPreset("Geyser", "eruption", volume, pan, true);
    }
}

// The cheap tests come first. The avatar counts as a single point at its position, and a subsiding
// jet kills as well as a growing one.
void Geyser::UpdateDanger()
{
    Avatar* avatar = GetLevel()->GetAvatar();
    if (!avatar || avatar->IsHurtOrDead())
        return;
    if ((avatar->GetPosition() - GetPosition()).GetSquaredLength() >= kDangerDistanceSquared)
        return;
    const Qel::Aabb2 jet = GetJetBox();
    if (jet.IsEmpty())
        return;
    if (jet.Contains(ToLocal(avatar->GetPosition())))
        avatar->Die();
}

void Geyser::QueueRender(RenderQueue& renderQueue, LightQueue& /*lightQueue*/, const Qel::Aabb2& view)
{
    const Vector2 half(kGeyserVisibleHalfSize, kGeyserVisibleHalfSize);
    if (!Qel::Aabb2(GetPosition() - half, GetPosition() + half).Intersects(view)) {
        // Particles are cleared once on leaving the view, so none from before are left when the
        // geyser comes back; the flag saves repeating this each frame.
        if (!m_particlesCleared) {
            ClearParticlesRecursive(*m_scene);
            m_particlesCleared = true;
        }
        return;
    }
    // Done once, the first time the geyser is in view, so the layer colour at that moment decides
    // the blending.
    if (!m_seenOnce) {
        m_seenOnce = true;
        const Layer* main = GetLevel()->GetMainLayer();
        if (main && uint32_t(main->GetObjectsColor()) == kOpaqueBlack)
            ResetAddBlendRecursive(*m_scene);
    }
    m_scene->SetPosition(GetPosition());
    m_scene->SetRotation(m_direction - 90.0f);
    renderQueue.Add(m_scene.get(), 4, 1.0f);
    m_particlesCleared = false;
}

void Geyser::DebugDraw()
{
    const Qel::Aabb2 jet = GetJetBox();
    if (jet.IsEmpty())
        return;
    const float radians = (m_direction - 90.0f) * kDegreesToRadians;
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    const Vector2 local[4] = {jet.min, Vector2(jet.max.x, jet.min.y), jet.max, Vector2(jet.min.x, jet.max.y)};
    Vector2 world[4];
    // Rotates by the same angle as the drawn scene, the reverse of ToLocal, so the outline lies
    // where the avatar is tested.
    for (int i = 0; i < 4; ++i)
        world[i] = GetPosition() + Vector2(local[i].x * c - local[i].y * s, local[i].x * s + local[i].y * c);
    for (int i = 0; i < 4; ++i)
        DrawDebugLine(world[i], world[(i + 1) % 4], kJetColour);
}

void Geyser::Trigger(GameObject* /*trigger*/)
{
    // Takes effect on the countdown in the resting phase; a running eruption is not cut short.
    m_enabled = !m_enabled;
}

// The phase and the two timers are enough to rebuild the jet's box after loading. The order of the
// calls is the saved layout.
void Geyser::Fields(StateIo& io)
{
    int32_t phase = m_phase;
    io.Field(phase);
    io.Require(phase == Erupting || phase == Resting, "geyser phase %d", phase);
    m_phase = phase == Erupting ? Erupting : Resting;
    io.Field(m_phaseTimer);
    io.Field(m_subsidingTime);
    io.Field(m_direction);
    io.Field(m_initialDelay);
    io.Field(m_idleTime);
    io.Field(m_eruptionTime);
    io.Field(m_enabled);
}

void Geyser::StateLoaded()
{
    GameObject::StateLoaded();
    // The scene's marker is not stored, so it is chosen again from the loaded phase.
    m_scene->PlayMarker(m_phase == Resting ? "Min" : "Max");
}

QEL_REGISTER_CLASS(Geyser);
PELAMIRA_PLACEABLE_CLASS(Geyser, 400);
