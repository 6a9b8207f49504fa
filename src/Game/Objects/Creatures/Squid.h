#pragma once
// The squid: a steering creature that swims in strokes. When a stronger avatar chases it from
// behind it takes aim for a moment and sprays a cloud of ink; an avatar that swims into the cloud
// is inked (its friends scatter and it slows down). After a spray the squid flees for a while, its
// ink sac stays empty for six seconds and refills in three more.

#include "src/Game/Objects/Creatures/GenericCreature.h"

class ActorTimer;

class Squid : public SerializableClass<Squid, GenericCreature> {
public:
    static constexpr std::string_view ClassName = "Squid";

    enum InkState : int32_t { Ready = 0, Empty = 1, Refilling = 2 };

    // The length of one stroke, in milliseconds of the squid's scene.
    static constexpr int32_t StrokeMs = 2450;
    // Seconds of aiming before the spray, and of the empty and the refilling sac.
    static constexpr float AimTime = 0.7f;
    static constexpr float EmptyTime = 6.0f;
    static constexpr float RefillTime = 3.0f;

    Squid();

    // Whether a squid at the position, heading along the angle (degrees), takes aim at an avatar
    // there with that velocity: the squid is weaker, the avatar is within 3.5 units, behind it, and
    // swims the squid's way faster than 0.3 units a second.
    static bool WouldAim(const Qel::Vector2& position, float heading, const Qel::Vector2& avatarPosition,
                         const Qel::Vector2& avatarVelocity, bool weaker);
    // The stroke's share of the acceleration at the time into it: 0 at the start, 1 half way.
    static float StrokeScale(int32_t elapsedMs);

    InkState GetInkState() const { return InkState(m_inkState); }
    float GetInkTime() const { return m_inkTime; }
    float GetFleeTimer() const { return m_fleeTimer; }
    bool IsCloudActive() const { return m_cloudActive; }
    const Qel::Vector2& GetCloudCentre() const { return m_cloudCentre; }
    float GetCloudRadius() const { return m_cloudRadius; }
    ActorTimer& GetPulseTimer() const { return *m_pulseTimer; }
    Qel::Actor& GetInkSac() const { return *m_inkSac; }

    void Fields(StateIo& io);
    void StateLoaded() override;

    void DoAI(float dt) override;
    void QueueRender(RenderQueue& renderQueue, LightQueue& lightQueue, const Qel::Aabb2& view) override;
    void DebugDraw() override;
    int GetAttitude(const Avatar& avatar) override;
    void PlayAttackSound() override;
    void PlayGetAwaySound() override;
    void PlayIdleSound() override;

private:
    void Pulse();
    void Spray();
    void UpdateInk(float dt, Avatar* avatar);

    // Both belong to the squid's scene.
    Qel::Actor* m_inkSac = nullptr;
    ActorTimer* m_pulseTimer = nullptr;
    int32_t m_inkState = Ready;
    float m_inkTime = 0.0f;
    float m_fleeTimer = 0.0f;
    bool m_cloudActive = false;
    Qel::Vector2 m_cloudCentre{0.0f, 0.0f};
    float m_cloudRadius = 0.0f;
};
