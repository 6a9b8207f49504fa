#pragma once
// The catcher: it roams upright, and when the avatar comes near with a train of friends it slows
// down and then hunts the friend the train would give up first on damped springs, stepped in
// fixed 0.01 s steps. Within its reach it shoots out an arm, pulls for 0.3 s and takes the friend
// out of the train; caught friends hang round it on springs until a helper frees one
// (ReleaseCaughtFriend) or the catcher is converted, which frees them all.

#include "src/Game/Creature.h"
#include "src/Game/FixedStepMotion.h"

#include <memory>
#include <vector>

class Catcher : public SerializableClass<Catcher, Creature> {
public:
    static constexpr std::string_view ClassName = "Catcher";
    static void Register();

    enum CatcherState : int32_t { Roaming = 0, KnockedBack = 1, Hunting = 2, Pulling = 3, FriendState = 4 };

    // How long an arm pulls before the friend is taken.
    static constexpr float PullTime = 0.3f;

    // One arm and the friend at its end (none once released: the arm then retracts).
    struct Entry {
        std::unique_ptr<Qel::Graphic> arm;
        Creature* creature = nullptr;
        Qel::Vector2 springVelocity{0.0f, 0.0f};
        Qel::Vector2 springForce{0.0f, 0.0f};
    };

    Catcher();
    ~Catcher() override;

    int GetMaxFriends() const { return m_maxFriends; }
    void SetMaxFriends(int count) { m_maxFriends = count; }

    int32_t GetCatcherState() const { return m_state; }
    const std::vector<Entry>& GetEntries() const { return m_entries; }
    const Qel::Vector2& GetKnockBack() const { return m_knockBack; }
    const Qel::Vector2& GetHuntVelocity() const { return m_velocity; }
    void SetHuntVelocity(const Qel::Vector2& velocity) { m_velocity = velocity; }
    float GetRoamFactor() const { return m_roamFactor; }
    float GetReloadTimer() const { return m_reloadTimer; }
    void SetReloadTimer(float seconds) { m_reloadTimer = seconds; }
    float GetPullTimer() const { return m_pullTimer; }
    float GetStepAccumulator() const { return m_motion.GetAccumulator(); }
    // The reach of its arms: grows with the square root of its size.
    float GetCatchReach() const;

    void Fields(StateIo& io);
    void StateLoaded() override;

    void Spawn() override;
    void Update(float dt) override;
    void QueueRender(RenderQueue& renderQueue, LightQueue& lightQueue, const Qel::Aabb2& view) override;
    void DebugDraw() override;
    void ForgetObject(GameObject* object) override;
    Qel::Vector2 GetVelocity() const override { return m_velocity + m_knockBack; }
    bool OnTailHit() override;
    void DoAI(float dt) override;
    void ApplyImpulse(float dx, float dy) override;
    bool IsPushable() const override { return true; }
    bool ReleaseCaughtFriend(Creature* caughtFriend) override;
    Creature* GetCaughtFriend(float x, float y) override;
    void ResetSize() override;
    void HurtAvatar(Avatar& avatar) override;
    // Hunting a friend of the train or pulling it out.
    bool IsCharging(const Avatar& /*avatar*/) const override { return m_state == Hunting || m_state == Pulling; }

private:
    void Hunt(float dt, Avatar& avatar, Creature* target);
    void Pull(float dt, Avatar& avatar, Creature* target);
    void ResumeHunt();
    void Catch(Creature* target);
    // Whether the avatar or the friend it would lose is within the distance.
    bool WithinReach(const Avatar& avatar, const Creature* target, float distance) const;
    std::unique_ptr<Qel::Graphic> NewArm();

    int32_t m_state = Roaming;
    Qel::Vector2 m_velocity{0.0f, 0.0f};
    Qel::Vector2 m_knockBack{0.0f, 0.0f};
    float m_roamFactor = 1.0f;
    float m_reloadTimer = 0.0f;
    float m_pullTimer = 0.0f;
    int32_t m_maxFriends = 0;
    std::vector<Entry> m_entries;
    // The hunt's steps; the roam moves by the creature's own path.
    FixedStepMotion m_motion;
};
