#pragma once
// An ambusher that scares freed friends. It waits at its post; when a friend that roams free (not
// yet in the avatar's train) comes within reach, it charges at it for a while, so that the friend
// panics and flees, then calms down and swims back to its post. It takes and hurts no friend
// itself; it touches the avatar like any enemy.

#include "src/Game/Creature.h"

class Chaser : public SerializableClass<Chaser, Creature> {
public:
    static constexpr std::string_view ClassName = "Chaser";

    enum Phase : int32_t { Ambush = 0, Charge = 1, CalmDown = 2, Returning = 3, Befriended = 4 };

    Chaser();

    Phase GetPhase() const { return Phase(m_phase); }
    float GetChargeSpeed() const { return m_speed; }
    // Seconds to the next scan at the post, of the charge, or of the wait before going home.
    float GetTimer() const { return m_timer; }
    Creature* GetTarget() const { return m_target; }
    // The post: where the first behaviour step found it.
    const Qel::Vector2& GetHome() const { return m_home; }
    bool IsHomeSet() const { return m_homeSet; }

    // A friend roaming free: not in the train, not caught, not on its way into a house.
    static bool IsChaseable(const Creature* creature);

    void Fields(StateIo& io);
    void StateLoaded() override;

    void ForgetObject(GameObject* object) override;
    bool OnTailHit() override;
    void DoAI(float dt) override;
    void ResetSize() override;
    bool IsCharging(const Avatar& /*avatar*/) const override { return m_phase == Charge; }

private:
    void WaitInAmbush(float dt);
    void ChargeAtTarget(float dt);
    void ReturnHome(float dt);

    int32_t m_phase = Ambush;
    float m_speed = 0.0f;
    float m_timer = 0.0f;
    Creature* m_target = nullptr;
    Qel::Vector2 m_home{0.0f, 0.0f};
    bool m_homeSet = false;
};
