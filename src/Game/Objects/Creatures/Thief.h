#pragma once
// The thief: while the avatar leads friends it closes in and snaps at the chain, knocking loose
// every member within reach of its mouth and running off with the last of them, until it has
// carried it long enough or the avatar has fallen far behind. Without friends to steal, or while
// weaker than the avatar, it keeps its distance. Its touch never hurts the avatar; a steal
// alarms the avatar's Scouts.

#include "src/Game/Creature.h"
#include "src/Game/FixedStepMotion.h"

class Blocker;

class Thief : public SerializableClass<Thief, Creature> {
public:
    static constexpr std::string_view ClassName = "Thief";

    enum ThiefState : int32_t { Hunting = 0, Carrying = 1, FriendState = 2 };

    Thief();

    int32_t GetThiefState() const { return m_state; }
    Creature* GetStolenFriend() const { return m_stolenFriend; }
    const Qel::Vector2& GetPush() const { return m_push; }
    const Qel::Vector2& GetSteeringVelocity() const { return m_velocity; }
    float GetCarryTimer() const { return m_carryTimer; }
    const Qel::Vector2& GetSteeringPosition() const { return m_motion.GetPosition(); }
    float GetStepAccumulator() const { return m_motion.GetAccumulator(); }

    void Fields(StateIo& io);

    void ForgetObject(GameObject* object) override;
    Qel::Vector2 GetVelocity() const override { return m_velocity + m_push; }
    bool OnTailHit() override;
    void DoAI(float dt) override;
    void ApplyImpulse(float dx, float dy) override;
    bool IsPushable() const override { return true; }
    void PlayAttackSound() override;
    void PlayGetAwaySound() override;
    void PlayIdleSound() override;
    void ResetSize() override;
    void HurtAvatar(Avatar& avatar) override;
    // Closing in on the train to snap at it.
    bool IsCharging(const Avatar& /*avatar*/) const override { return m_closingIn; }
    // Hunting with no friend to snap at, or weaker than the avatar, it waits the waiting radius
    // off it.
    bool KeepsItsDistance(const Avatar& avatar) const override;

private:
    // One step of 0.01 s under the force, at most at the top speed; true when a moving blocker
    // crushed the thief, which is then given.
    bool Step(const Qel::Vector2& force, float topSpeed, Blocker*& crusher);
    void Face(float dt, bool recentWall);
    void Hunt(float dt, Avatar& avatar, Blocker*& crusher);
    void Carry(float dt, Avatar& avatar, Blocker*& crusher);
    void DropFriend();
    void Crushed(const Qel::Vector2& frameStart, Blocker* crusher);

    int32_t m_state = Hunting;
    Qel::Vector2 m_velocity{0.0f, 0.0f};
    Qel::Vector2 m_push{0.0f, 0.0f};
    Creature* m_stolenFriend = nullptr;
    float m_carryTimer = 0.0f;
    float m_wallTimer = 10.0f;
    // The last hunting step closed in on the train.
    bool m_closingIn = false;
    // Placed where the thief is when it first moves.
    FixedStepMotion m_motion{FixedStepMotion::Unplaced};
};
