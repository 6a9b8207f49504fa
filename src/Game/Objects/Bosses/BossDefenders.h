#pragma once
// The squad of bad turtles that swims as one body: a ring formation spinning round a common
// centre that hunts the avatar with spring-like acceleration. A ring of orbiting friends wider
// than the formation knocks it down; it regroups with two more turtles and a wider ring, four
// times. Then the turtles give in, the outer ones swim away and the defenders join the avatar.

#include "src/Game/FixedStepMotion.h"
#include "src/Game/Objects/Bosses/BossRing.h"
#include "src/Game/Objects/Bosses/BossTailTargets.h"
#include "src/Game/SerializableClass.h"
#include "src/Game/TailAttackedObject.h"

#include <memory>
#include <vector>

namespace Qel {
class Graphic;
}

class Avatar;

class BossDefenders : public SerializableClass<BossDefenders, TailAttackedObject> {
public:
    static constexpr std::string_view ClassName = "BossDefenders";

    enum SquadState : int32_t { Waiting = 0, Hunting = 1, KnockedDown = 2, Regrouping = 3, Surrendered = 4, Joined = 5 };
    static constexpr int32_t PhaseCount = 4;
    // Turtles and formation radius of each phase.
    static constexpr int TurtleCounts[PhaseCount] = {3, 5, 7, 9};
    static constexpr float FormationRadii[PhaseCount] = {0.48f, 0.55f, 0.62f, 0.67f};
    // The turtles left after the surrender.
    static constexpr int SurrenderedTurtles = 3;

    struct Turtle {
        std::unique_ptr<Qel::Graphic> scene;
        // Where the formation wants it.
        Qel::Vector2 formationPoint;
        // While the blend is above 0 it is drawn between the formation point and this one.
        Qel::Vector2 entryPoint;
        float entryBlend = 0.0f;
        // The wobble after a knock, and the seconds since it (-1: none).
        Qel::Vector2 knockOffset;
        float knockTimer = -1.0f;
    };

    BossDefenders();
    ~BossDefenders() override;

    int32_t GetSquadState() const { return m_state; }
    int32_t GetPhase() const { return m_phase; }
    float GetSpin() const { return m_spin; }
    float GetPhaseTimer() const { return m_phaseTimer; }
    float GetAttackPause() const { return m_attackPause; }
    bool IsAfraid() const { return m_afraid; }
    const Qel::Vector2& GetCentre() const { return m_motion.GetPosition(); }
    float GetStepAccumulator() const { return m_motion.GetAccumulator(); }
    const std::vector<Turtle>& GetTurtles() const { return m_turtles; }
    Qel::Graphic* GetLightScene() const { return m_light.get(); }
    Qel::Graphic* GetPushWaves() const { return m_pushWaves.get(); }
    bool IsInTailAttackList() const { return m_tailTargets.IsIn(); }
    // The character of turtle i: "BadTurtle1" for the leader, then 2 to 5 in turn.
    static int TurtleSceneNumber(int index);

    void Fields(StateIo& io);
    void StateLoaded() override;

    void Spawn() override;
    void Update(float dt) override;
    void QueueRender(RenderQueue& renderQueue, LightQueue& lightQueue, const Qel::Aabb2& view) override;
    void DebugDraw() override;
    void AddedToLevel(Level* level) override;
    void RemovedFromLevel(Level* level) override;
    void Trigger(GameObject* trigger) override;

    Qel::Vector2 GetVelocity() const override { return m_velocity; }
    bool CanBeTailAttacked() const override { return m_state == Hunting; }
    bool OnTailHit() override { return false; }

private:
    // Appends the turtles the phase lacks, then puts every turtle on its formation point.
    void Layout();
    std::unique_ptr<Qel::Graphic> CreateTurtleScene(int index, const char* marker);
    void Step(const Qel::Vector2& wallPush);
    void StepState(float dt);
    void ShowMood(bool vulnerable);
    void KnockDown(Avatar& avatar);
    void GetUp();
    float ListValue(const std::vector<float>& list) const;

    std::vector<Turtle> m_turtles;
    std::unique_ptr<Qel::Graphic> m_light;
    std::unique_ptr<Qel::Graphic> m_pushWaves;
    int32_t m_state = Waiting;
    int32_t m_phase = 0;
    float m_spin = 0.0f;
    float m_spinSpeed = 0.0f;
    BossRing m_ring;
    float m_attackPause = 0.0f;
    float m_phaseTimer = 0.0f;
    bool m_afraid = false;
    // The formation centre's steps.
    FixedStepMotion m_motion;
    Qel::Vector2 m_velocity;
    BossTailTargets m_tailTargets;
};
