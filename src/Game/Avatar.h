#pragma once
// The glowing fish the player steers, the hub of play. The level turns the player's input into
// orders (a direction and a speed, boost, orbit mode) and creatures and props act on it through
// its operations. It owns the train of rescued friends and the lists of what rides with it.
//
// It swims with inertia in fixed steps of 0.01 s (FixedStepMotion): each step turns the velocity
// towards the ordered one, moves the circle and resolves it against the walls; the scenes are
// drawn between the last two steps. Every level holds exactly one.

#include "src/Game/FixedStepMotion.h"
#include "src/Game/GameObject.h"
#include "src/Game/HelperHooks.h"
#include "src/Game/SerializableClass.h"
#include "src/Game/Train.h"

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace Qel {
class Graphic;
class ParticleEmitter;
} // namespace Qel

class Blocker;
class Chomper;
class Creature;

class Avatar : public SerializableClass<Avatar, GameObject>, public CompanionHooks {
public:
    static constexpr std::string_view ClassName = "Avatar";

    // The contact radius while nothing orbits it.
    static constexpr float BodyRadius = 0.23f;

    // An enemy holding on to the avatar: it slides from where it bit onto its place round the
    // avatar as the blend goes from 0 to 1, and keeps its bearing to the avatar's facing.
    struct LatchedEnemy {
        Chomper* creature = nullptr;
        Qel::Vector2 startPosition{0.0f, 0.0f};
        float blend = 1.0f;
        float angleOffset = 0.0f;
        // Read from a checkpoint, which keeps only the creature and the blend: the place is taken
        // from where the creature was saved, at the first frame.
        bool restored = false;
    };

    Avatar();
    ~Avatar() override;

    // Orders from the level ------------------------------------------------------------------------

    // The direction to swim in, in degrees; direction input comes from the stick or the keys,
    // the mouse steers without it. Ignored while dead or shocked.
    void SetDesiredAngle(float degrees, bool directionInput);
    float GetDesiredAngle() const { return m_desiredAngle; }
    // 0..1 of the full speed; the level writes it every frame.
    void SetDesiredSpeed(float speed);
    float GetDesiredSpeed() const { return m_desiredSpeed; }
    // A boost starts: free with friends or during a speed burst, else paid from the energy bar.
    void RequestBoost();
    void CancelBoost() { m_boostRequested = false; }
    bool IsBoostRequested() const { return m_boostRequested; }
    // Development cheat: releases the far end of the chain and removes it from play.
    void DiscardFriend();
    // Development cheat: a new stem at the avatar that joins the train at once.
    void SpawnStem();
    // With friends in the train: flips between chain and ring.
    void ToggleOrbitMode();

    // Queries --------------------------------------------------------------------------------------

    // The ring's radius while a friend or a defender orbits, else the body's; creatures take it as
    // the avatar's contact radius.
    float GetOrbitRadius() const;
    // The ring's radius while a friend orbits, else the body's.
    float GetFriendRingRadius() const;
    // While the ring is formed or a defender circles.
    bool HasFriends() const;
    Train& GetTrain() { return m_train; }
    const Train& GetTrain() const { return m_train; }
    const Qel::Vector2& GetVelocity() const { return m_velocity; }
    float GetAngle() const { return m_angle; }
    // Where the scenes are drawn: between the last two steps.
    Qel::Vector2 GetDrawnPosition() const { return m_motion.GetDrawnPosition(); }
    // 0..1 of the boost bar.
    float GetBoostEnergy() const { return m_boostEnergy; }
    void SetBoostEnergy(float energy) { m_boostEnergy = std::clamp(energy, 0.0f, 1.0f); }
    bool IsRushing() const { return m_rushing; }
    bool IsFinished() const { return m_finished; }
    bool IsDead() const { return m_dead; }
    float GetSpeedMultiplier() const { return m_speedMultiplier; }
    float GetDeathFade() const { return m_deathFade; }
    float GetTimeSinceEvent() const { return m_timeSinceEvent; }
    // The quiet time starts again (the Stealth helper after its hiding ends).
    void ResetTimeSinceEvent() { m_timeSinceEvent = 0.0f; }
    float GetGlowAlpha() const { return m_glowAlpha; }
    void SetGlowAlpha(float alpha) { m_glowAlpha = alpha; }
    int GetSpeedLevel() const { return m_speedLevel; }
    void SetSpeedLevel(int level) { m_speedLevel = level; }
    int GetWallHitCount() const { return m_wallHitCount; }
    float GetHurtTimer() const { return m_hurtTimer; }
    float GetSpeedBurstTimer() const { return m_speedBurstTimer; }
    void SetSpeedBurstTimer(float seconds) { m_speedBurstTimer = seconds; }
    float GetTemporaryInvincibility() const { return m_temporaryInvincibilityTimer; }
    const std::vector<LatchedEnemy>& GetLatchedEnemies() const { return m_latchedEnemies; }
    Qel::Graphic* GetScene() const { return m_scene.get(); }
    Qel::Graphic* GetGlowScene() const { return m_glowScene.get(); }
    Qel::ParticleEmitter* GetTrail() const { return m_trail; }
    // Friends' houses count their open helper-choice prompts here; while above 0 the orbit order
    // opens the helper choice instead.
    int GetHelperStationCount() const { return m_helperStationCount; }
    void SetHelperStationCount(int count) { m_helperStationCount = count; }
    const Qel::Vector2& GetStationPoint() const { return m_stationPoint; }
    void SetStationPoint(const Qel::Vector2& point) { m_stationPoint = point; }
    bool HasScout() const { return m_hasScout; }
    bool HasSwimmer() const { return m_hasSwimmer; }
    bool HasStrongScout() const { return m_hasStrongScout; }

    // What others do to it -------------------------------------------------------------------------

    // Adds to the velocity at once; asked to, a hit on the avatar without orbiting friends costs
    // a defender.
    void AddImpulse(float dx, float dy, bool loseDefender);
    // Takes the velocity's component into the surface (see RemoveNormalComponent).
    float ClipVelocity(float normalX, float normalY, float factor);
    // An acceleration for one frame: what is added between two updates acts over the next frame
    // (an exit's whirlpool), what is added during a step of the update over that step (a closing
    // friends' house shoving the avatar off).
    void AddExternalPush(const Qel::Vector2& acceleration);
    const Qel::Vector2& GetExternalPush() const { return m_externalPush; }
    // Hits do no harm for that many seconds; the level grants it after restoring a checkpoint.
    void SetTemporaryInvincibility(float seconds) { m_temporaryInvincibilityTimer = seconds; }
    // An enemy touched the avatar: knock-back, then the hit costs a defender, else the far end
    // of the train, else the avatar's life (AvatarHits.cpp). A lunging chomper latches on
    // instead, and costs nothing.
    void HitByEnemy(GameObject* enemy, float forceScale);
    // An electric shock from the point: every friend flees and the avatar cannot steer a while.
    void ShockFrom(float x, float y);
    // A squid's ink: every friend flees and the avatar is slowed until it wears off.
    void ApplyInk();
    // Poison (true) or the freezer boss's cold (false); the other kind is ignored while one runs.
    void ApplySlow(bool poison);
    // The friend joins the train.
    void AttachFriend(Creature* creature);
    bool IsInked() const { return m_inkTimer > 0.0f; }
    bool IsSlowed() const { return m_slowTimer > 0.0f; }
    float GetShockTimer() const { return m_shockTimer; }
    // The last defender flies off the ring, or nothing; the one that left.
    Creature* LoseDefender();
    // Frees the avatar from its last latched enemy and from every lure.
    void ShakeOffEnemies();
    // Friends and defenders flee, the light goes out, and the level fails.
    void Die();
    // The level is won: at once, or after the delay, when the level completes.
    void FinishLevel(float delay);
    bool IsHurtOrDead() const { return m_hurtTimer > 0.0f || m_dead; }
    bool IsHiddenFromEnemies() const { return m_hidden || m_temporaryInvincibilityTimer > 0.0f; }
    bool IsShocked() const { return m_shockTimer > 0.0f; }
    bool IsSuperGlowActive() const { return m_superGlowTimer > 0.0f; }

    // Companions, summoning and rewards (AvatarCompanions.cpp) ---------------------------------------

    // A new helper joins (it must have no owner); one leaves. Both recompute the helper flags.
    void AddHelper(GameObject* helper) override;
    void RemoveHelper(GameObject* helper) override;
    const std::vector<GameObject*>& GetHelpers() const { return m_helpers; }
    // A lost lure snapped onto the avatar; the shake-off releases it.
    void AttachLure(GameObject* lure);
    const std::vector<GameObject*>& GetLures() const { return m_lures; }
    // Speed level, Scout, strong Scout and Swimmer from the helpers; hiding ends without a
    // Stealth. Then every object of the level hears that the helpers changed.
    void RefreshHelperFlags();
    // The Stealth helper's order each frame: hidden or not, and the seconds of hiding left, which
    // dim the glow and make it pulse during the last two.
    void SetStealth(float dt, bool hidden, float timeLeft);
    bool IsHidden() const { return m_hidden; }
    // Each Scout in turn may raise its alarm against a thief that tries to take a friend; true as
    // soon as one does.
    bool AlarmScouts(Creature* thief, Creature* friendCreature);
    // Turtles are made or released until that many circle the avatar.
    void SetDefendersCount(int count) override;
    int GetDefendersCount() const override { return int(m_defenders.size()); }
    const std::vector<GameObject*>& GetDefenders() const { return m_defenders; }
    // How defenders are made, by index (the turtle kind); the game's turtles by default.
    using DefenderMaker = std::function<Creature*(int index)>;
    void SetDefenderMaker(DefenderMaker maker) { m_defenderMaker = std::move(maker); }
    // Free friends within the summon radius swim towards the avatar, sped up to the force.
    float GetSummonRadius() const;
    float GetSummonForce() const;
    float GetSummonPhase() const { return m_summonPhase; }
    // An enemy was converted by touch: the combo tiers are checked and rewarded. The kills of the
    // current boost before this one.
    int CheckCombo();
    // The fruits' power-ups.
    void StartSpeedBurst();
    void StartSuperGlow();
    void StartInvincibility();
    float GetSuperGlowTimer() const { return m_superGlowTimer; }
    float GetInvincibilityTimer() const { return m_invincibilityTimer; }
    bool IsSuperGlowShown() const { return m_superGlowShown; }
    bool IsInvincibilityShown() const { return m_invincibilityShown; }

    // Game object ----------------------------------------------------------------------------------

    void Fields(StateIo& io);
    // The invincibility scene, the drawn position and the train take up the state read.
    void StateLoaded() override;

    void Update(float dt) override;
    void QueueRender(RenderQueue& renderQueue, LightQueue& lightQueue, const Qel::Aabb2& view) override;
    void DebugDraw() override;
    void AddedToLevel(Level* level) override;
    void RemovedFromLevel(Level* level) override;
    void ForgetObject(GameObject* object) override;

private:
    // The parts of the frame.
    void UpdateTimers(float dt);
    bool UpdateBoost(float dt, bool friendsPresent);
    float TargetSpeed(float dt, bool boosting, bool friendsPresent);
    void Turn(float dt);
    // One fixed step against the walls; reports a crushing blocker.
    void Step(const Qel::Vector2& targetVelocity, Blocker*& crusher);
    void OnContact(const Qel::Vector2& normal, bool touchedWall);
    void UpdateRush();
    void UpdateSled(bool boosting);
    void LoseFriendsAtSpeed(float dt);
    // Hits and life (AvatarHits.cpp): knock-back counted towards EnemyHitForces, every friend
    // released in panic, the latched enemies carried along, the condition animations.
    void Knockback(const Qel::Vector2& away, float forceScale);
    void ReleaseAllInPanic(float speedFactor);
    // The chomper holds on where it bit, pushed away by the bite.
    void Latch(Chomper& chomper, const Qel::Vector2& away);
    // The angle in degrees of the line from the avatar to the point.
    float BearingOf(const Qel::Vector2& point) const;
    // The records read from a checkpoint take their places from where their creatures stand.
    void PlaceRestoredLatches();
    void UpdateLatchedEnemies(float dt);
    void UpdateConditionAnimations();
    // Sends the train's friends into a friends' house the avatar is at that needs them.
    void DeliverToHouses();
    // Released friends flee for a while and cannot be taken back at once.
    void ReleaseInPanic(Creature* creature, float speedFactor = 1.0f);
    // In the shock or the slow state the scene shows that state; other animations wait.
    bool IsInSpecialState() const { return m_shockTimer > 0.0f || m_slowTimer > 0.0f; }
    // The helper flags alone, without telling anyone.
    void ComputeHelperFlags();
    // Companions each frame: the summon phase, the power-up effects, the kill ages.
    void UpdateSummonPhase(float dt);
    void UpdatePowerUpEffects();
    void AgeKills(float dt);
    // A value that is no number is traced once and becomes zero.
    float Finite(float value, const char* what);
    Qel::Vector2 Finite(const Qel::Vector2& value, const char* what);

    Train m_train;
    std::unique_ptr<Qel::Graphic> m_scene;
    std::unique_ptr<Qel::Graphic> m_glowScene;
    std::unique_ptr<Qel::Graphic> m_superGlow;
    std::unique_ptr<Qel::Graphic> m_invincibility;
    std::unique_ptr<Qel::Graphic> m_ink;
    // Children of the avatar scene, when it has them.
    Qel::ParticleEmitter* m_trail = nullptr;
    Qel::Graphic* m_sled = nullptr;

    FixedStepMotion m_motion;
    Qel::Vector2 m_velocity{0.0f, 0.0f};
    float m_desiredAngle = 0.0f;
    float m_angle = 0.0f;
    float m_desiredSpeed = 0.0f;
    float m_hurtTimer = -1.0f;
    float m_losingFriends = 0.0f;
    float m_speedMultiplier = 1.0f;
    float m_deathFade = 0.0f;
    float m_boostEnergy = 1.0f;
    float m_summonPhase = 0.0f;
    float m_timeSinceEvent = 0.0f;
    float m_glowAlpha = 1.0f;
    float m_speedBurstTimer = -1.0f;
    float m_superGlowTimer = -1.0f;
    float m_invincibilityTimer = -1.0f;
    float m_shockTimer = -1.0f;
    float m_slowTimer = -1.0f;
    float m_inkTimer = -1.0f;
    float m_temporaryInvincibilityTimer = -1.0f;
    float m_finishCountdown = -1.0f;
    int32_t m_speedLevel = 0;
    int32_t m_boostKillCount = 0;
    int32_t m_helperStationCount = 0;
    Qel::Vector2 m_stationPoint{0.0f, 0.0f};
    bool m_boostRequested = false;
    bool m_rushing = false;
    bool m_boostStarted = false;
    bool m_superGlowShown = false;
    bool m_invincibilityShown = false;
    bool m_shockShown = false;
    bool m_inkShown = false;
    bool m_slowShown = false;
    bool m_slowIsPoison = false;
    bool m_finished = false;
    bool m_dead = false;
    bool m_hasScout = false;
    bool m_hasSwimmer = false;
    bool m_hasStrongScout = false;
    bool m_hidden = false;
    bool m_firstRenderDone = false;
    Qel::Vector2 m_externalPush{0.0f, 0.0f};
    int32_t m_enemyHitCount = 0;
    float m_enemyHitTimer = 0.0f;
    int32_t m_wallHitCount = 0;
    float m_wallHitTimer = 0.0f;
    float m_wallNormalWindow = 0.0f;
    Qel::Vector2 m_lastWallNormal{0.0f, 0.0f};
    float m_friendLossWindow = 0.0f;
    float m_friendLossPause = 0.0f;
    std::vector<LatchedEnemy> m_latchedEnemies;
    // The lures, helpers and defenders riding with the avatar; their classes add to these.
    std::vector<GameObject*> m_lures;
    std::vector<GameObject*> m_helpers;
    std::vector<GameObject*> m_defenders;
    // Seconds since each kill not yet rewarded by a combo tier: Combo, SuperCombo, MegaCombo,
    // FantasticCombo.
    std::array<std::vector<float>, 4> m_killAges;
    DefenderMaker m_defenderMaker;
    bool m_nanTraced = false;
};
