#pragma once
// The sonar boss. Once the avatar comes near it stays in place and sends out pings: a ping that
// reaches the avatar within BossSonarMaxAttackRadius hits it (and costs it every friend), one that
// reaches it farther out pushes it away. The train's bullets wear its hit points down, and its
// eight shell parts fall at evenly spaced thresholds; beaten, it joins as the sonar helper four
// seconds later, and the level ends four seconds after that.

#include "src/Game/Creature.h"

#include <array>

namespace Qel {
class Actor;
}

class BossSonar : public SerializableClass<BossSonar, Creature> {
public:
    static constexpr std::string_view ClassName = "BossSonar";

    enum State : int32_t { Recharging = 0, Pinging = 1, Beaten = 2, Joined = 3 };
    static constexpr int kParts = 8;
    // Pings push the avatar out to this distance.
    static constexpr float kPushRadius = 6.5f;

    BossSonar();

    int32_t GetSonarState() const { return m_state; }
    int32_t GetHitPoints() const { return m_hitPoints; }
    float GetTimer() const { return m_timer; }
    int32_t GetPartsLeft() const { return m_partsLeft; }
    // The shell part "_Part1" to "_Part8".
    Qel::Actor* GetPart(int number) const { return m_parts[size_t(number - 1)]; }
    // How far the ping has spread: nothing in the first second, then 5.5 units a second.
    float GetPingRadius() const;

    void Fields(StateIo& io);

    void QueueRender(RenderQueue& renderQueue, LightQueue& lightQueue, const Qel::Aabb2& view) override;
    void DebugDraw() override;
    bool CanBeTailAttacked() const override;
    bool OnTailHit() override;
    void DoAI(float dt) override;
    bool IsWeakerThanAvatar(const Avatar& /*avatar*/) const override { return false; }
    bool CanBecomeFriend() const override { return false; }
    bool CanBeFought() const override { return false; }
    // The fight music starts when the avatar first comes near.
    void AddToHelperTargets(GameObject* object) override;

private:
    void Ping(Avatar& avatar);

    int32_t m_state = Recharging;
    int32_t m_hitPoints = 0;
    float m_timer = 0.0f;
    // Not kept by a checkpoint: a restored sonar has its whole shell again.
    int32_t m_partsLeft = kParts;
    std::array<Qel::Actor*, kParts> m_parts{};
};
