#pragma once
// The tank fish: a heavy rammer that circles the avatar on a ring 2 units outside its orbit
// radius. With the avatar in the band 2 to 3.5 units outside that radius it stops, turns to face it
// and charges. A charge that hits the avatar hurts it hard and the tank fish backs off; one that
// hits a wall or a creature of nearly its own size stuns it; smaller creatures in its way are
// knocked into friends. It can only be converted while stunned, and never tail-attacked. Its
// motion runs in fixed steps of 0.01 s.

#include "src/Game/Creature.h"
#include "src/Game/FixedStepMotion.h"

class Blocker;

class TankFish : public SerializableClass<TankFish, Creature> {
public:
    static constexpr std::string_view ClassName = "TankFish";

    enum TankState : int32_t { Keeping = 0, Aiming = 1, Charging = 2, Stunned = 3, Recovering = 4, FriendState = 5 };

    // The ring it keeps, and the far edge of the band it charges from, past the avatar's orbit
    // radius.
    static constexpr float RingDistance = 2.0f;
    static constexpr float BandDistance = 3.5f;
    // A charge that meets nothing ends after this long.
    static constexpr float ChargeTime = 5.0f;
    // A creature of this share of its radius or more stops a charge.
    static constexpr float BigShare = 0.95f;

    TankFish();

    int32_t GetTankState() const { return m_state; }
    float GetStateTimer() const { return m_stateTimer; }
    float GetChargeCooldown() const { return m_chargeCooldown; }
    const Qel::Vector2& GetSteeringVelocity() const { return m_velocity; }
    void SetSteeringVelocity(const Qel::Vector2& velocity) { m_velocity = velocity; }
    const Qel::Vector2& GetPush() const { return m_push; }
    const Qel::Vector2& GetSteeringPosition() const { return m_motion.GetPosition(); }
    float GetStepAccumulator() const { return m_motion.GetAccumulator(); }

    void Fields(StateIo& io);
    void StateLoaded() override;

    void Spawn() override;
    void DebugDraw() override;
    Qel::Vector2 GetVelocity() const override { return m_velocity + m_push; }
    bool CanBeTailAttacked() const override { return false; }
    void DoAI(float dt) override;
    bool CanShrink() override { return false; }
    bool IsWeakerThanAvatar(const Avatar& avatar) const override;
    bool CanBeFought() const override { return m_state == Stunned; }
    void ApplyImpulse(float dx, float dy) override;
    bool IsPushable() const override { return true; }
    bool IsCharging(const Avatar& /*avatar*/) const override { return m_state == Aiming || m_state == Charging; }
    void ResetSize() override;
    void HurtAvatar(Avatar& avatar) override;

private:
    void UpdateState(float dt, const Avatar& avatar, bool ignoring);
    // The fixed steps of the frame; false when a crushing blocker converted it.
    bool Steps(float dt, const Avatar& avatar, bool ignoring);
    // The creatures in its way; false when the frame ends here.
    bool MeetCreatures();
    void Stun(const Qel::Vector2& normal, float into);
    void Face(float dt, const Avatar& avatar);

    int32_t m_state = Keeping;
    float m_stateTimer = 0.0f;
    float m_chargeCooldown = 0.0f;
    Qel::Vector2 m_velocity{0.0f, 0.0f};
    Qel::Vector2 m_push{0.0f, 0.0f};
    FixedStepMotion m_motion;
    // Spawned, or read from a checkpoint of a spawned tank fish (not saved).
    bool m_spawned = false;
};
