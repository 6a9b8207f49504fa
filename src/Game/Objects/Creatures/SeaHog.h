#pragma once
// The sea hog: it lives in a cannon barrel and shoots itself out along the barrel's axis when the
// moving avatar is about to cross that line just as the hog would get there. After the shot it
// slows down, turns round, swims back into the barrel and turns to face out again. In the barrel
// it is harmless; only with its back turned can it be converted, and then it leaves the empty
// cannon behind.

#include "src/Game/Creature.h"

class SeaHogCannon;

class SeaHog : public SerializableClass<SeaHog, Creature> {
public:
    static constexpr std::string_view ClassName = "SeaHog";
    static void Register();

    enum HogState : int32_t {
        FriendState = 0,
        InBarrel = 1,
        Launching = 2,
        ShotOut = 3,
        TurningRound = 4,
        SwimmingBack = 5,
        ReEntering = 6,
    };

    // The slowest avatar it shoots at, squared (units per second).
    static constexpr float MinTargetSpeedSquared = 0.04f;
    // How far apart the avatar's and the hog's arrival at the crossing may be, in seconds.
    static constexpr float TimingTolerance = 0.2f;
    // The time from the decision to the shot.
    static constexpr float LaunchTime = 0.15f;

    SeaHog();

    // Level-file keys.
    float GetRotation() const { return GetHeading(); }
    void SetRotation(float degrees) { SetHeading(degrees); }
    float GetAttackDistance() const { return m_attackDistance; }
    void SetAttackDistance(float distance) { m_attackDistance = distance; }
    float GetAttackVelocity() const { return m_attackVelocity; }
    void SetAttackVelocity(float velocity) { m_attackVelocity = velocity; }
    float GetReturnVelocity() const { return m_returnVelocity; }
    void SetReturnVelocity(float velocity) { m_returnVelocity = velocity; }

    int32_t GetHogState() const { return m_state; }
    SeaHogCannon* GetCannon() const { return m_cannon; }
    float GetAxisAngle() const { return m_axisAngle; }
    const Qel::Vector2& GetHome() const { return m_home; }
    float GetStateTimer() const { return m_stateTimer; }
    float GetTravel() const { return m_travel; }
    float GetAxialSpeed() const { return m_axialSpeed; }
    float GetReach() const { return m_reach; }

    // The longest travel of a shot at the velocity that slows down past the distance; 0 for a
    // velocity that is not positive.
    static float EstimateReach(float attackDistance, float attackVelocity);
    // Whether a shot now would meet the avatar at its velocity where it crosses the axis.
    bool PredictsHit(const Qel::Vector2& avatarPosition, const Qel::Vector2& avatarVelocity) const;

    void Fields(StateIo& io);
    void StateLoaded() override;

    void Spawn() override;
    void QueueRender(RenderQueue& renderQueue, LightQueue& lightQueue, const Qel::Aabb2& view) override;
    void DebugDraw() override;
    void ForgetObject(GameObject* object) override;
    bool CanBeTailAttacked() const override { return false; }
    void DoAI(float dt) override;
    bool IsWeakerThanAvatar(const Avatar& avatar) const override;
    bool CanBeFought() const override;
    void ResetSize() override;
    void HurtAvatar(Avatar& avatar) override;

private:
    bool BackTurned() const { return m_state == TurningRound || m_state == SwimmingBack; }
    void Fire();

    SeaHogCannon* m_cannon = nullptr;
    int32_t m_state = InBarrel;
    float m_axisAngle = 0.0f;
    Qel::Vector2 m_home{0.0f, 0.0f};
    float m_stateTimer = 0.0f;
    float m_travel = 0.0f;
    float m_axialSpeed = 0.0f;
    float m_reach = 0.0f;
    float m_attackDistance;
    float m_attackVelocity;
    float m_returnVelocity;
    // Spawned, or read from a checkpoint of a spawned hog (not saved).
    bool m_spawned = false;
};
