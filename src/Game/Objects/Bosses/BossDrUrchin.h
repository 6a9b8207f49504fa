#pragma once
// The urchin boss: a large spiked creature that roams a fixed rectangle of the level, chases the
// avatar, sucks friends (free ones and the avatar's own) into its mouth with a whirlpool and spits
// them out elsewhere. Five rams with a ring of orbiting friends wider than itself beat it; it
// hands over no helper: its death stops the music and, three seconds later, fires its own
// trigger actions.

#include "src/Game/Objects/Bosses/BossTailTargets.h"
#include "src/Game/SerializableClass.h"
#include "src/Game/TailAttackedObject.h"

#include "QelEngine/Common/Aabb2.h"

#include <memory>
#include <string>
#include <vector>

namespace Qel {
class Scene;
}

class Avatar;
class Creature;

class BossDrUrchin : public SerializableClass<BossDrUrchin, TailAttackedObject> {
public:
    static constexpr std::string_view ClassName = "BossDrUrchin";
    static void Register();

    enum UrchinState : int32_t {
        Waiting = 0,
        Roam = 1,
        Suck = 2,
        Whirl = 3,
        AfterAttack = 4,
        Spit = 5,
        Hidden = 6,
        Showing = 7,
        Furious = 8,
        Dead = 9,
    };
    static constexpr int32_t HitsToKill = 5;
    // The objects the first four hits trigger, by the hit count.
    static constexpr const char* HitSpawnFormat = "boss_hit_special_spawn_%d";

    BossDrUrchin();
    ~BossDrUrchin() override;

    // Level-file properties: the HUD messages of the triggers after the first.
    const std::string& GetWeakenMessage() const { return m_weakenMessage; }
    void SetWeakenMessage(const std::string& text) { m_weakenMessage = text; }
    const std::string& GetVulnerableMessage() const { return m_vulnerableMessage; }
    void SetVulnerableMessage(const std::string& text) { m_vulnerableMessage = text; }

    int32_t GetUrchinState() const { return m_state; }
    int32_t GetHits() const { return m_hits; }
    int32_t GetPendingTriggers() const { return m_pendingTriggers; }
    float GetStateTimer() const { return m_stateTimer; }
    float GetSpeed() const { return m_speed; }
    float GetHeading() const { return m_heading; }
    const Qel::Aabb2& GetActiveArea() const { return m_activeArea; }
    const Qel::Vector2& GetReleasePoint() const { return m_releasePoint; }
    const std::vector<Creature*>& GetSwallowed() const { return m_swallowed; }
    Qel::Scene* GetScene() const { return m_scene.get(); }
    bool IsInTailAttackList() const { return m_tailTargets.IsIn(); }

    // Radius over the body radius of the tuning; 1 when that is not above 0.
    float GetSizeFactor() const;
    Qel::Vector2 GetMouthPoint() const;
    Qel::Vector2 GetWhirlCentre() const;
    float GetWhirlRadius() const;
    float GetPullRadius() const;
    // The whirlpool's force on a point: a pull straight in near the centre, a swirl farther out;
    // zero at the centre itself.
    Qel::Vector2 GetWhirlForce(const Qel::Vector2& point) const;
    // Whether a ring touch would hurt it now.
    bool IsVulnerable() const;

    void Fields(StateIo& io);
    void StateLoaded() override;

    void Spawn() override;
    void Update(float dt) override;
    void QueueRender(RenderQueue& renderQueue, LightQueue& lightQueue, const Qel::Aabb2& view) override;
    void DebugDraw() override;
    void AddedToLevel(Level* level) override;
    void RemovedFromLevel(Level* level) override;
    void BecomeTriggerTarget(GameObject* trigger) override;
    void Trigger(GameObject* trigger) override;
    void ForgetObject(GameObject* object) override;

    Qel::Vector2 GetVelocity() const override;
    bool CanBeTailAttacked() const override { return m_state == Roam; }
    bool OnTailHit() override { return false; }

private:
    bool IsHoldingEnough() const;
    Qel::Aabb2 GetShrunkArea() const;
    Qel::Vector2 RandomPointIn(const Qel::Aabb2& box) const;
    void Steer(float dt);
    void StepState(float dt);
    void StepAfterMove(float dt);
    void UpdateWhirl(float dt);
    void TakeFriendFromTrain();
    void SpitNext();
    void Touch();
    void TakeHit(Avatar& avatar);
    void TriggerHitSpawns(int hit);
    void ToggleDamageParts(int hit);
    // A swallowed friend comes back into the boss's level at the point.
    void Free(Creature& creature, const Qel::Vector2& at, float heading);

    std::unique_ptr<Qel::Scene> m_scene;
    Qel::Aabb2 m_activeArea;
    Qel::Vector2 m_releasePoint;
    Qel::Vector2 m_furyTarget;
    int32_t m_state = Waiting;
    float m_hitCooldown = 0.0f;
    float m_heading = 0.0f;
    float m_speed = 0.0f;
    float m_stateTimer = 0.0f;
    float m_roamTime = 0.0f;
    float m_takeTimer = 0.0f;
    float m_furyTime = 0.0f;
    int32_t m_pendingTriggers = 0;
    int32_t m_hits = 0;
    std::vector<Creature*> m_swallowed;
    std::string m_weakenMessage;
    std::string m_vulnerableMessage;
    BossTailTargets m_tailTargets;
    mutable bool m_warnedBodyRadius = false;
};
