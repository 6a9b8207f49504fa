#pragma once
// A vent in the sea floor that erupts on a fixed cycle. The jet grows to its full length in 0.7 s,
// and after the eruption its foot rises for 0.7 s until it is gone; an avatar inside the jet dies.
// While it erupts in view a looping sound plays. A trigger switches it off and on: an eruption
// always runs to its end.

#include "src/Common/ObjectKeys/GeyserKeys.h"
#include "src/Game/GameObject.h"
#include "src/Game/SerializableClass.h"

#include "QelEngine/Common/Aabb2.h"

#include <cstdint>
#include <memory>

namespace Qel {
class Graphic;
}

class Geyser : public SerializableClass<Geyser, GameObject> {
public:
    static constexpr std::string_view ClassName = "Geyser";
    static void Register();

    enum Phase : int32_t {
        Erupting = 0,
        Resting = 1,
    };
    // The full length and the half width of the jet.
    static constexpr float JetLength = 2.0f;
    static constexpr float JetHalfWidth = 0.4f;
    // How long the jet takes to grow, and to subside after an eruption.
    static constexpr float GrowTime = 0.7f;
    static constexpr float SubsideTime = 0.7f;

    Geyser();
    ~Geyser() override;

    // Level-file properties.
    bool GetEnabled() const { return m_enabled; }
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    float GetDirection() const { return m_direction; }
    void SetDirection(float degrees) { m_direction = degrees; }
    float GetInitialDelay() const { return m_initialDelay; }
    void SetInitialDelay(float seconds) { m_initialDelay = seconds; }
    float GetIdleTime() const { return m_idleTime; }
    void SetIdleTime(float seconds) { m_idleTime = seconds; }
    float GetEruptionTime() const { return m_eruptionTime; }
    void SetEruptionTime(float seconds) { m_eruptionTime = seconds; }

    Phase GetPhase() const { return m_phase; }
    float GetPhaseTimer() const { return m_phaseTimer; }
    float GetSubsidingTime() const { return m_subsidingTime; }
    // The jet in the geyser's own frame (x across, y along the jet from the vent); empty (minimum
    // above maximum) while there is none.
    Qel::Aabb2 GetJetBox() const;
    // A point of the world in the geyser's own frame.
    Qel::Vector2 ToLocal(const Qel::Vector2& world) const;
    // The looping eruption sound's channel, 0 while none plays.
    uint32_t GetSoundChannel() const { return m_soundChannel; }
    Qel::Graphic* GetScene() const { return m_scene.get(); }
    // The eruption sound's volume and pan for the camera centre: full volume within one unit.
    static void SoundVolumePan(const Qel::Vector2& position, const Qel::Vector2& camera, float& volume, float& pan);

    void Fields(StateIo& io);
    void StateLoaded() override;

    void Spawn() override;
    void Update(float dt) override;
    void QueueRender(RenderQueue& renderQueue, LightQueue& lightQueue, const Qel::Aabb2& view) override;
    void DebugDraw() override;
    // A trigger switches the geyser off and on.
    void Trigger(GameObject* trigger) override;

private:
    void UpdateSound();
    void UpdateDanger();
    void StopSound(float fade);

    bool m_enabled = GeyserKeys::Enabled;
    float m_direction = GeyserKeys::Direction;
    float m_initialDelay = GeyserKeys::InitialDelay;
    float m_idleTime = GeyserKeys::IdleTime;
    float m_eruptionTime = GeyserKeys::EruptionTime;

    std::unique_ptr<Qel::Graphic> m_scene;
    Phase m_phase = Resting;
    float m_phaseTimer = 0.0f;
    float m_subsidingTime = 0.0f;
    uint32_t m_soundChannel = 0;
    bool m_seenOnce = false;
    bool m_particlesCleared = false;
};
