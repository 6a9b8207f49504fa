#pragma once
// Every creature of a level, enemy or lost friend. An enemy that the avatar touches while it is
// weaker than the avatar, or that the train's bullets shrink far enough, becomes a friend; a
// friend the avatar touches rides in its train (Train), which then moves and draws it, and from
// the train it is sent into a friends' house, which takes it out of the level.
//
// A creature does nothing until the avatar first comes near (activation); from then on it is in
// the level's enemy or friend list and runs DoAI every frame. Subclasses give enemies their
// behaviour through DoAI and the virtual operations below; lost friends are plain creatures and
// wander, are summoned and swim into their house.
//
// The end-of-level rating and the coin statistics count creatures through ConvertibleHooks.

#include "src/Game/StatisticsHooks.h"
#include "src/Game/TailAttackedObject.h"
#include "src/Game/WanderPath.h"

#include <memory>

namespace Qel {
class Graphic;
}

class Avatar;
class FriendsHouse;

class Creature : public SerializableClass<Creature, TailAttackedObject>, public ConvertibleHooks {
public:
    static constexpr std::string_view ClassName = "Creature";
    static void Register();

    // What a freeze shows: "FrozenFull", "FrozenHalf", "FrozenSticky".
    enum FreezeKind : int32_t { FrozenFull = 0, FrozenHalf = 1, FrozenSticky = 2 };

    Creature();
    ~Creature() override;

    // Level-file properties.
    // A multiplier subclasses apply to their speeds.
    float GetSpeed() const { return m_speed; }
    void SetSpeed(float speed) { m_speed = speed; }
    // A hit by this creature kills the avatar outright.
    bool GetInstantKill() const { return m_instantKill; }
    void SetInstantKill(bool instantKill) { m_instantKill = instantKill; }

    // The scene the creature shows; the creature owns it. Null leaves it without one: such a
    // creature plays nothing, counts as stopped and draws only its debug shapes.
    void SetScene(Qel::Graphic* scene);
    Qel::Graphic* GetScene() const { return m_scene.get(); }
    // Plays the named marker of the scene, if it has one.
    void PlayAnimation(const std::string& marker);
    // The alpha of the scene's colour, 0..1.
    void SetAlpha(float alpha);
    // Whether the scene has stopped playing (true without a scene). Off screen a playing scene is
    // first advanced by 49 ms without sound or particles, so that waiting for an animation costs
    // no drawing.
    bool IsSceneStopped();
    // The warning a level or checkpoint gives for an object it places: a creature of a class
    // without a scene. Empty for anything else.
    static std::string SceneWarning(const GameObject& object);

    // The direction of travel in degrees.
    float GetHeading() const { return m_heading; }
    void SetHeading(float degrees) { m_heading = degrees; }
    // The travel speed of its wandering, in units per second.
    float GetMoveSpeed() const { return m_moveSpeed; }
    void SetMoveSpeed(float speed) { m_moveSpeed = speed; }
    float GetReferenceRadius() const { return m_referenceRadius; }
    void SetReferenceRadius(float radius) { m_referenceRadius = radius; }
    float GetVisualExtent() const { return m_visualExtent; }
    void SetVisualExtent(float extent) { m_visualExtent = extent; }
    float GetInitialRadius() const { return m_initialRadius; }
    int GetScoreValue() const { return m_scoreValue; }
    void SetScoreValue(int score) { m_scoreValue = score; }
    bool IsFriend() const override { return m_friend; }
    void SetFriend(bool isFriend) { m_friend = isFriend; }
    bool IsActivated() const { return m_activated; }
    // The avatar has taken this friend into its train once.
    bool IsAttached() const override { return m_attached; }
    // It rides with the avatar: in its train, as a defender, or latched onto it.
    bool IsInTrain() const override { return m_inTrain; }
    void SetInTrain(bool inTrain) { m_inTrain = inTrain; }
    // A catching creature holds it.
    bool IsCaught() const { return m_caught; }
    void SetCaught(bool caught) { m_caught = caught; }
    // Its scene lay outside the view at the last draw.
    bool IsOffScreen() const { return m_offScreen; }
    void SetAlwaysDrawn(bool always) { m_alwaysDrawn = always; }
    // The line of sight to the avatar is free; the level refreshes it a creature at a time.
    bool IsSummonable() const { return m_summonable; }
    void SetSummonable(bool summonable) { m_summonable = summonable; }
    bool IsInSecretArea() const { return m_inSecretArea; }
    // While above 0 the train does not play its join sound for this creature.
    float GetJoinSoundBlock() const { return m_joinSoundBlock; }
    void SetJoinSoundBlock(float seconds) { m_joinSoundBlock = seconds; }
    FriendsHouse* GetTargetHouse() const { return m_targetHouse; }
    const WanderPath& GetWanderPath() const { return m_path; }
    bool IsPathValid() const { return m_pathValid; }
    float GetTimeFactor() const { return m_timeFactor; }
    Qel::Graphic* GetDistanceGlow() const { return m_distanceGlow.get(); }
    Qel::Graphic* GetFreezeGraphic() const { return m_freezeGraphic.get(); }
    bool GetLightState() const { return m_lightState; }

    // Runs off for the duration, starting at the speed and slowing to its normal one.
    void StartPanic(float duration, float speed);
    float GetPanicTimer() const { return m_panicTimer; }
    float GetPanicSpeed() const { return m_panicSpeed; }
    // Swims into the house, which counts it as sent.
    void SendToHouse(FriendsHouse* house);
    // The attack pause becomes at least t seconds: meanwhile the creature neither hurts the avatar
    // nor is taken by its touch.
    void SetAttackCooldown(float t);
    // A pause longer than any fight: a boss that must not attack now sets it.
    static constexpr float NoAttackCooldown = 999.0f;
    float GetAttackCooldown() const { return m_attackCooldown; }
    bool IsCoolingDown() const { return m_attackCooldown > 0.0f; }
    bool IsFrozen() const { return m_freezeTimer > 0.0f; }
    // Frozen through and through: a full freeze, not a half one or a sticky one.
    bool IsFrozenSolid() const { return m_freezeTimer > 0.0f && m_freezeKind == FrozenFull; }
    // A push from outside that fades over a second.
    void AddPush(float dx, float dy);
    // Forgets the route; the next one sets off along the heading.
    void ResetMotion();
    // A sample of the sound manager's group at the creature's volume and pan, now or after the
    // delay (a later request replaces a pending one). Nothing when the creature is not heard.
    void PlaySoundGroup(int group, float delay);
    // The group waiting to play, and its delay; a delay of 0 or less means none waits.
    int GetPendingSoundGroup() const { return m_pendingSoundGroup; }
    float GetPendingSoundDelay() const { return m_pendingSoundDelay; }
    // Slows the creature's behaviour and animation to the time factor for the duration; nothing
    // while already frozen or when the effect may not act on it.
    void Freeze(float timeFactor, float duration, int kind);
    // The enemy turns friend for good: scores, sounds, trigger actions. The cause is the moving
    // blocker that crushed it, or null; a negative coin angle means any direction.
    void BecomeFriend(int bonusScore, GameObject* cause, float coinAngle);
    // The same, and the new friend flees along the angle (radians).
    void BecomeFriendAtAngle(float angle, int bonusScore);
    // A bounce off a wall or the avatar that hits hard enough shrinks the creature; true then.
    bool CheckWallHurt(Qel::Vector2& velocity, float normalX, float normalY);
    bool CheckBumpHurt(Qel::Vector2& impulse, Avatar& avatar);
    // 0 small, 1 medium, 2 large, from the radius at spawn.
    int GetSizeClass() const override;
    // The score of converting it, after the size multiplier.
    int GetKillScore() const;
    // A friend with a distance glow flashes it.
    void FlashFriend();

    // Queues the scene, culled against the view, at the position, turned to the heading and
    // scaled to the radius, with the freeze graphic. The creature's own drawing uses pass 2; the
    // avatar and its train draw the creatures riding with them in pass 3.
    void QueueSceneRender(RenderQueue& renderQueue, const Qel::Aabb2& view, int pass);
    // The marker at the edge of the view that points at an off-screen friend (or enemy, with a
    // Scout helper).
    void UpdateDistanceGlow(RenderQueue& renderQueue, const Qel::Aabb2& view);

    void Fields(StateIo& io);
    // The scene and the freeze graphic show the state read.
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
    void OnHelpersChanged(Avatar* avatar) override;

    // The behaviour step, at the creature's own time rate. The default is a friend's.
    virtual void DoAI(float dt);
    // Whether a Seahorse shot may shrink it, and the shot.
    virtual bool CanShrink();
    virtual void Shrink(int level);
    // The avatar's ring is larger than the creature.
    virtual bool IsWeakerThanAvatar(const Avatar& avatar) const;
    bool CanBecomeFriend() const override { return true; }
    // Whether a helper's effect (0, 1, 2) may act on it.
    virtual bool IsVulnerable(int effectKind);
    virtual bool CanBeFought() const { return true; }
    virtual void ApplyImpulse(float /*dx*/, float /*dy*/) {}
    virtual bool IsPushable() const { return false; }
    virtual bool ReleaseCaughtFriend(Creature* /*caughtFriend*/) { return false; }
    virtual Creature* GetCaughtFriend(float /*x*/, float /*y*/) { return nullptr; }
    virtual void PlayAttackSound() {}
    virtual void PlayGetAwaySound() {}
    virtual void PlayIdleSound() {}
    virtual void PlayBecomeFriendSound();
    // The avatar touched this friend: it joins the train.
    virtual void OnAvatarContact(Avatar& avatar);
    // The size of a converted creature.
    virtual void ResetSize();
    // The enemy light changed to weaker (or not).
    virtual void OnAvatarProximity(Avatar& avatar, bool weaker);
    // Enters the level's friend or enemy list.
    virtual void AddToHelperTargets(GameObject* object);
    virtual void HurtAvatar(Avatar& avatar);
    // Shows whether the creature is weaker on its "EnemyLight"; true when shown.
    virtual bool SetLightState(bool weaker, bool animate);
    // While true, touching the avatar does nothing.
    virtual bool IsHarmless() const { return false; }
    // Whether it is on its way at the avatar or its train (an attack, a lunge, a charge, a hunt),
    // or would be as soon as the avatar is seen: no checkpoint is taken while one is
    // (CheckpointMoment.h).
    virtual bool IsCharging(const Avatar& /*avatar*/) const { return false; }
    // Whether it only keeps its distance from the avatar, at nothing of it nor of its train: near
    // as it stays, no checkpoint waits for it to go (CheckpointMoment.h).
    virtual bool KeepsItsDistance(const Avatar& /*avatar*/) const { return false; }

protected:
    // The next wandering step sets out on a new route from wherever the creature is.
    void InvalidatePath() { m_pathValid = false; }
    // A bullet shrinks the creature by that much; once its radius is below friendRadius it is
    // converted. Single precision, as the radius is kept: the hit that converts is the one the
    // float arithmetic gives.
    void ShrinkFromBullet(float shrink, float friendRadius);
    // Activated now rather than when the avatar first comes near: from here on it runs its
    // behaviour and stands in the level's enemy (or friend) list. Nothing when already active.
    void ActivateNow();

    float m_rotationOffset = 90.0f;
    float m_speedFactor = 1.0f;

private:
    // A side of the train's tail attack: the object being circled and how far.
    struct TailAttackRecord {
        TailAttackedObject* target = nullptr;
        float angle = 0.0f;
        float sum = 0.0f;
        bool fired = false;
        void Clear() { *this = TailAttackRecord(); }
    };

    void UpdateTimers(float dt);
    void UpdateFreeze(float dt);
    void TouchAvatar(Avatar& avatar);
    void UpdateTailAttack();
    void UpdateTailRecord(TailAttackRecord& record, TailAttackedObject* winner, bool positive);
    void DropCoins(GameObject* cause, float coinAngle);
    // Swims straight along the heading at the speed factor.
    void SwimAlongHeading(float dt);
    // A free friend near the avatar swims towards it, sped up to the summon force; false when
    // this one is not summoned.
    bool Summon(float dt);
    void Hurt(const Qel::Vector2& normal);
    void ShowEnemyLight(bool visible);
    static void RecordFields(StateIo& io, TailAttackRecord& record);

    bool m_summonable = true;
    std::unique_ptr<Qel::Graphic> m_scene;
    // The radius at which the scene is drawn at scale 1.
    float m_referenceRadius = 0.15f;
    // Half the scene's bounding square at the reference radius.
    float m_visualExtent = 0.15f;
    float m_moveSpeed = 0.5f;
    float m_speed = 1.0f;
    float m_initialRadius = 0.15f;
    int32_t m_scoreValue = 1000;
    bool m_instantKill = false;
    bool m_activated = false;
    bool m_friend = false;
    bool m_attached = false;
    bool m_pathValid = false;
    bool m_restartFromHeading = false;
    bool m_alwaysDrawn = false;
    float m_headingRadians = 0.0f;
    WanderPath m_path;
    float m_heading = 0.0f;
    float m_panicTimer = 0.0f;
    float m_panicDuration = 1.0f;
    float m_panicSpeed = 0.0f;
    float m_attackCooldown = -1.0f;
    float m_turnSmoothing = 0.0f;
    // Scales the behaviour's time and the animation; a freeze lowers it.
    float m_timeFactor = 1.0f;
    float m_freezeTimer = 0.0f;
    float m_hurtCooldown = 0.0f;
    int32_t m_freezeKind = FrozenFull;
    bool m_inTrain = false;
    bool m_caught = false;
    bool m_lightState = false;
    bool m_offScreen = false;
    bool m_inSecretArea = false;
    bool m_showsEnemyGlow = false;
    int32_t m_pendingSoundGroup = 0;
    float m_pendingSoundDelay = 0.0f;
    float m_joinSoundBlock = 0.0f;
    float m_pushTimer = 0.0f;
    Qel::Vector2 m_push{0.0f, 0.0f};
    TailAttackRecord m_negativeSide;
    TailAttackRecord m_positiveSide;
    FriendsHouse* m_targetHouse = nullptr;
    std::unique_ptr<Qel::Graphic> m_distanceGlow;
    std::unique_ptr<Qel::Graphic> m_freezeGraphic;
    std::unique_ptr<Qel::Graphic> m_wallHurtEffect;
    bool m_nanTraced = false;
};
