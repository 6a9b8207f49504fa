#pragma once
// A glowing jellyfish that swims up its vertical track in pulses, rests at the top and drifts
// back down. Its bell is a moving circular blocker; its tentacles shock the avatar that comes
// within reach. It lights its surroundings. Named in a Target list, it waits for its trigger.

#include "src/Common/ObjectKeys/JellyfishKeys.h"
#include "src/Game/Blocker.h"
#include "src/Game/SerializableClass.h"

#include <cstdint>
#include <memory>

namespace Qel {
class Graphic;
}

class Jellyfish : public SerializableClass<Jellyfish, Blocker> {
public:
    static constexpr std::string_view ClassName = "Jellyfish";
    static void Register();

    enum State : int32_t {
        Waiting = 0,
        FirstSwim = 1,
        Swimming = 2,
        Relaxing = 3,
    };
    static constexpr float ShockInterval = 0.3f;

    Jellyfish();
    ~Jellyfish() override;

    // Level-file properties.
    float GetScale() const { return m_scale; }
    void SetScale(float scale) { m_scale = scale; }
    float GetUpSpeed() const { return m_upSpeed; }
    void SetUpSpeed(float speed) { m_upSpeed = speed; }
    float GetDownSpeed() const { return m_downSpeed; }
    void SetDownSpeed(float speed) { m_downSpeed = speed; }
    float GetDistance() const { return m_distance; }
    void SetDistance(float distance) { m_distance = distance; }
    float GetAnimationSpeed() const { return m_animationSpeed; }
    void SetAnimationSpeed(float speed) { m_animationSpeed = speed; }
    // Counts down while the jellyfish waits.
    float GetInitialDelay() const { return m_initialDelay; }
    void SetInitialDelay(float seconds) { m_initialDelay = seconds; }

    State GetSwimState() const { return m_state; }
    float GetVerticalSpeed() const { return m_verticalSpeed; }
    float GetStartY() const { return m_startY; }
    float GetEndY() const { return m_endY; }
    // Whether the track runs up from the start; one of no length keeps the jellyfish in place.
    bool HasTrack() const { return m_endY < m_startY; }
    float GetShockCooldown() const { return m_shockCooldown; }
    // The swim pulse's weight, 0 -> 1 -> 0 once every 3 units of phase.
    float GetPulseWeight() const;
    // The shock reach for an avatar with that orbit radius.
    void GetShockCircle(float orbitRadius, Qel::Vector2& center, float& radius) const;
    Qel::Graphic* GetScene() const { return m_scene.get(); }

    // Blocker.
    bool IsPassThrough() const override { return true; }
    void GetMotion(Qel::Vector2& motion) const override;
    bool GetCircle(Qel::Vector2& center, float& radius) const override;

    void Fields(StateIo& io);
    void StateLoaded() override;

    void Spawn() override;
    void Update(float dt) override;
    void QueueRender(RenderQueue& renderQueue, LightQueue& lightQueue, const Qel::Aabb2& view) override;
    void DebugDraw() override;
    void BecomeTriggerTarget(GameObject* trigger) override;
    void Trigger(GameObject* trigger) override;

private:
    void UpdateSwim(float dt);
    void UpdateShock();
    // Writes the pose the swim ended in into the relax animation's first keys.
    void PrepareRelaxPose();

    float m_scale = JellyfishKeys::Scale;
    float m_upSpeed = JellyfishKeys::UpSpeed;
    float m_downSpeed = JellyfishKeys::DownSpeed;
    float m_distance = JellyfishKeys::Distance;
    float m_animationSpeed = JellyfishKeys::AnimationSpeed;
    float m_initialDelay = JellyfishKeys::InitialDelay;

    std::unique_ptr<Qel::Graphic> m_scene;
    Qel::Vector2 m_sceneScale{1.0f, 1.0f};
    State m_state = Waiting;
    float m_startY = 0.0f;
    float m_endY = 0.0f;
    float m_verticalSpeed = 0.0f;
    float m_phase = 0.0f;
    float m_shockCooldown = 0.0f;
    bool m_particlesCleared = false;
    bool m_relaxMarkerWarned = false;
};
