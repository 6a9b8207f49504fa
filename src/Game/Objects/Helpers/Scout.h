#pragma once
// The helper that guards the avatar's train against thieves: when a thief grabs a friend the
// avatar raises the alarm, and a waiting Scout chases the thief until it lets go, fetches the
// friend into its own train and brings it back next to the avatar.

#include "src/Game/HelperHooks.h"
#include "src/Game/Objects/Helpers/FriendCarrier.h"
#include "src/Game/Objects/Helpers/Helper.h"

class Creature;

class Scout : public SerializableClass<Scout, Helper>, public ScoutAlarmHooks {
public:
    static constexpr std::string_view ClassName = "Scout";
    static constexpr int Kind = 3;

    enum State : int32_t { Waiting = 0, Alarm = 1, Chasing = 2, Fetching = 3, Returning = 4 };

    Scout();
    ~Scout() override;

    // Accepted only while waiting after the delay: the Scout takes up the chase.
    bool RaiseAlarm(Creature* thief, Creature* friendCreature) override;

    State GetScoutState() const { return State(m_state); }
    GameObject* GetThief() const { return m_thief; }
    Creature* GetFriend() const { return m_friend; }
    float GetDelayTimer() const { return m_delayTimer; }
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
    // Back to waiting without a friend, for the delay between returns.
    void Done();
    float DelayBetweenReturns() const;

    int32_t m_state = Waiting;
    GameObject* m_thief = nullptr;
    Creature* m_friend = nullptr;
    FriendCarrier m_carrier;
    float m_delayTimer = 0.0f;
};
