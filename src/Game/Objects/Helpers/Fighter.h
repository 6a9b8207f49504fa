#pragma once
// The helper that hunts enemies smaller than its attack radius: it charges up, lunges and, on
// contact, turns the enemy into a friend that flees away from it, or kills the swarm parts it
// touches. Its attack radius and size grow with its upgrade level.

#include "src/Game/Objects/Helpers/Helper.h"

class BasicSwarm;
class Creature;

class Fighter : public SerializableClass<Fighter, Helper> {
public:
    static constexpr std::string_view ClassName = "Fighter";
    static constexpr int Kind = 7;
    // The longest a charge may last before it is given up, and the pause after an attack.
    static constexpr float ChargeTime = 1.5f;
    static constexpr float RecoilTime = 0.5f;

    Fighter();

    Creature* GetTargetCreature() const { return m_targetCreature; }
    BasicSwarm* GetTargetSwarm() const { return m_targetSwarm; }
    int GetTargetPart() const { return m_targetPart; }
    float GetAttackRadius() const { return m_attackRadius; }
    float GetAttackTimer() const { return m_attackTimer; }
    float GetRecoilTimer() const { return m_recoilTimer; }
    bool IsCharging() const { return m_charging; }
    bool HasTarget() const { return m_targetCreature || m_targetSwarm; }
    float GetMaxSpeed() const { return m_maxSpeed; }
    float GetFacing() const { return m_facing; }

    // The target creature's position, else the target part's; fatal without a target.
    Qel::Vector2 GetEnemyPosition() const;
    // Not in a train, not cooling down, smaller than the attack radius, moving and willing.
    bool IsFightable(const Creature& enemy) const;

    int GetHelperKind() const override { return Kind; }
    void Spawn() override;
    void ShowUpgradeStars() override;
    bool IsIdle() const override { return !m_targetCreature; }
    void PlayEmotion(bool cycle) override;
    void AdjustFollowPoint(Qel::Vector2& acceleration) override;
    void Update(float dt) override;
    void DebugDraw() override;
    void ForgetObject(GameObject* object) override;
    void Fields(StateIo& io);
    void StateLoaded() override;

private:
    float DelayBetweenAttacks() const;
    // Both targets dropped, the full delay before the next charge.
    void EndAttack();
    void Turn(float dt);
    // Hits the target when it is in reach, and picks the nearest fightable enemy as candidate.
    Creature* ScanEnemies();
    BasicSwarm* ScanSwarms(bool haveCandidate, int& part);

    Creature* m_targetCreature = nullptr;
    BasicSwarm* m_targetSwarm = nullptr;
    int32_t m_targetPart = -1;
    float m_attackRadius = 0.345f;
    float m_attackTimer = -1.0f;
    float m_recoilTimer = -1.0f;
    bool m_charging = false;
};
