#pragma once
// The freezer boss. It idles until the train's bullets first wear its hit points down; from then
// on it hunts the avatar, winds up near it and freezes it. Each time its hit points run out it
// breaks down and starts a new bout; the fifth break-down beats it, and two seconds later it joins
// as the freezer helper. The level ends six seconds after that.

#include "src/Game/Creature.h"

class BossFreezer : public SerializableClass<BossFreezer, Creature> {
public:
    static constexpr std::string_view ClassName = "BossFreezer";

    enum State : int32_t { Idle = 0, Hunting = 1, WindingUp = 2, Freezing = 3, Beaten = 4, Joined = 5 };
    static constexpr int32_t kBreakDowns = 5;

    BossFreezer();

    int32_t GetFreezerState() const { return m_state; }
    int32_t GetHitPoints() const { return m_hitPoints; }
    int32_t GetBreakDowns() const { return m_breakDowns; }
    float GetTimer() const { return m_timer; }
    float GetSwimSpeed() const { return m_speed; }

    void Fields(StateIo& io);
    void StateLoaded() override;

    void QueueRender(RenderQueue& renderQueue, LightQueue& lightQueue, const Qel::Aabb2& view) override;
    void DebugDraw() override;
    bool CanBeTailAttacked() const override;
    bool OnTailHit() override;
    void DoAI(float dt) override;
    bool IsWeakerThanAvatar(const Avatar& /*avatar*/) const override { return false; }
    bool CanBecomeFriend() const override { return false; }
    bool CanBeFought() const override { return false; }

private:
    // Swims the distance towards the point, stopping on it.
    void MoveTowardsPoint(const Qel::Vector2& point, float distance);

    int32_t m_state = Idle;
    int32_t m_hitPoints = 0;
    int32_t m_breakDowns = 0;
    float m_timer = 0.0f;
    float m_speed = 0.0f;
};
