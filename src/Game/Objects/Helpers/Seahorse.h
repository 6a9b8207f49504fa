#pragma once
// The helper that shrinks enemies near it and rescues friends a catching creature holds: it
// takes the freed friend into its own train and brings it back next to the avatar.

#include "src/Game/Objects/Helpers/FriendCarrier.h"
#include "src/Game/Objects/Helpers/Helper.h"

class Creature;

class Seahorse : public SerializableClass<Seahorse, Helper> {
public:
    static constexpr std::string_view ClassName = "Seahorse";
    static constexpr int Kind = 0;

    enum State : int32_t { Waiting = 0, Approaching = 1, Attacking = 2, Rescuing = 3, Returning = 4 };

    Seahorse();
    ~Seahorse() override;

    State GetSeahorseState() const { return State(m_state); }
    Creature* GetTarget() const { return m_target; }
    Creature* GetLastHit() const { return m_lastHit; }
    // Waiting: the reload left. Attacking: the time since the attack began.
    float GetReloadTimer() const { return m_timer; }
    const Train& GetTrain() const { return m_carrier.GetTrain(); }

    int GetHelperKind() const override { return Kind; }
    bool IsIdle() const override { return m_state == Waiting; }
    void Dismiss() override;
    void PlayEmotion(bool cycle) override;
    void GetFollowTarget(Qel::Vector2& target, Qel::Vector2& targetVelocity, bool& wander) override;
    void AdjustFollowPoint(Qel::Vector2& acceleration) override;
    void Update(float dt) override;
    void QueueRender(RenderQueue& renderQueue, LightQueue& lightQueue, const Qel::Aabb2& view) override;
    void DebugDraw() override;
    void ForgetObject(GameObject* object) override;
    void Fields(StateIo& io);
    void StateLoaded() override;

private:
    float ReloadTime() const;
    // Back to waiting with that reload and no target.
    void Wait(float reload);
    void Search();
    static bool IsAttackable(Creature& enemy);
    // Pushed out of the target onto the circle round it that it may come no closer than.
    void KeepOutOf(Creature& target);

    FriendCarrier m_carrier;
    Creature* m_target = nullptr;
    Creature* m_lastHit = nullptr;
    int32_t m_state = Waiting;
    // The reload while waiting, the attack's time while attacking: a checkpoint keeps either.
    float m_timer = 0.0f;
    Qel::Vector2 m_rescuePoint{0.0f, 0.0f};
};
