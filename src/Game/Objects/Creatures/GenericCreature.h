#pragma once
// The steering creature: it moves by forces in fixed steps of 0.01 s, attacks the avatar while it
// is stronger than the avatar and flees while it is weaker, keeps apart from its kind, slides
// along walls, and turns friend when a moving blocker crushes it against a wall. Subclasses change
// it through its state, its tuning fields and the two operations of its own, the attitude towards
// the avatar and the force from its neighbours.

#include "src/Game/Creature.h"
#include "src/Game/FixedStepMotion.h"

class Blocker;

class GenericCreature : public SerializableClass<GenericCreature, Creature> {
public:
    static constexpr std::string_view ClassName = "GenericCreature";

    // Steering states.
    enum SteeringState : int32_t { Free = 0, Still = 1, Aiming = 2, FriendState = 3 };
    // What the creature makes of the avatar.
    enum Attitude : int { Attack = 0, Flee = 1, Neutral = 2 };

    // A fleeing creature hovers about this far from the avatar.
    static constexpr float FleeDistance = 4.5f;

    GenericCreature();

    int32_t GetSteeringState() const { return m_state; }
    void SetSteeringState(int32_t state) { m_state = state; }
    const Qel::Vector2& GetSteeringVelocity() const { return m_velocity; }
    void SetSteeringVelocity(const Qel::Vector2& velocity) { m_velocity = velocity; }
    const Qel::Vector2& GetImpulse() const { return m_impulse; }
    float GetCalmTimer() const { return m_calmTimer; }
    void SetCalmTimer(float seconds) { m_calmTimer = seconds; }
    float GetExcitementTimer() const { return m_excitementTimer; }
    void SetContactMargin(float margin) { m_contactMargin = margin; }
    void SetFreeDamping(float damping) { m_freeDamping = damping; }
    float GetAccelerationScale() const { return m_accelerationScale; }
    void SetAccelerationScale(float scale) { m_accelerationScale = scale; }
    float GetAttackThrust() const { return m_attackThrust; }
    void SetAttackThrust(float thrust) { m_attackThrust = thrust; }
    void SetAttackAcceleration(float acceleration) { m_attackAcceleration = acceleration; }
    // Where the physics steps have it; the drawn position lies between the last two.
    const Qel::Vector2& GetSteeringPosition() const { return m_motion.GetPosition(); }
    const Qel::Vector2& GetPreviousSteeringPosition() const { return m_motion.GetPreviousPosition(); }
    float GetStepAccumulator() const { return m_motion.GetAccumulator(); }
    // Puts both steering positions and the drawn one at the point, nothing pending.
    void PlaceAt(const Qel::Vector2& position);

    void Fields(StateIo& io);

    void Spawn() override;
    void Update(float dt) override;
    void DebugDraw() override;
    void AddedToLevel(Level* level) override;
    void RemovedFromLevel(Level* level) override;
    Qel::Vector2 GetVelocity() const override { return m_velocity + m_impulse; }
    bool OnTailHit() override;
    void DoAI(float dt) override;
    void ApplyImpulse(float dx, float dy) override;
    void ResetSize() override;
    void OnAvatarProximity(Avatar& avatar, bool weaker) override;
    void AddToHelperTargets(GameObject* object) override;
    void HurtAvatar(Avatar& avatar) override;
    // Set on the avatar: stronger than the avatar and seeing it, it attacks it, or would, were the
    // avatar not hidden from it a moment (as it is after a checkpoint is restored) or were it
    // awake.
    bool IsCharging(const Avatar& avatar) const override;

    // Attack, Flee or Neutral.
    virtual int GetAttitude(const Avatar& avatar);
    // Adds the force of the creature's neighbours to the acceleration.
    virtual void AddNeighbourForce(Qel::Vector2& acceleration, const Avatar& avatar, int attitude);

private:
    // The forces of one step; the basic acceleration is the frame's.
    Qel::Vector2 StepAcceleration(const Qel::Vector2& basic, const Avatar& avatar, int attitude, float& maxSpeed) const;
    // One step of 0.01 s; true when a moving blocker crushed the creature, which is then given.
    bool Step(const Qel::Vector2& basic, const Avatar& avatar, int attitude, Blocker*& crusher);
    void Face(const Avatar& avatar, float dt);
    void JoinGenericList(Level* level);
    void LeaveGenericList(Level* level);
    // Zero for a vector that is no number, traced the first time.
    Qel::Vector2 Checked(const Qel::Vector2& value, const char* format);
    // The first trouble of the creature's steering, with its class name.
    void TraceOnce(const char* format);

    int32_t m_state = Free;
    Qel::Vector2 m_velocity{0.0f, 0.0f};
    Qel::Vector2 m_impulse{0.0f, 0.0f};
    float m_calmTimer = -1.0f;
    float m_excitementTimer = 0.0f;
    float m_contactMargin = 0.0f;
    float m_freeDamping = 0.0f;
    float m_accelerationScale = 1.0f;
    float m_attackThrust = 0.0f;
    float m_attackAcceleration;
    FixedStepMotion m_motion;
    bool m_inGenericList = false;
    bool m_nanTraced = false;
};
