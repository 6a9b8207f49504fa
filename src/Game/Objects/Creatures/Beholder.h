#pragma once
// A big steering creature that carries up to 15 kids. While it still carries some it floats
// upright, bites an avatar at its mouth and, when the avatar comes near, spits bursts of kids into
// its swarm; nothing shrinks it, fights it or makes it flee meanwhile. Once the last kid is out it
// closes, takes its full size and lives on as a plain generic creature.

#include "src/Game/Objects/Creatures/GenericCreature.h"

namespace Qel {
class Actor;
}

class BeholderSwarm;

class Beholder : public SerializableClass<Beholder, GenericCreature> {
public:
    static constexpr std::string_view ClassName = "Beholder";

    static constexpr int32_t FullKidCount = 15;
    static constexpr float ReferenceRadius = 0.29f;

    Beholder();

    BeholderSwarm* GetSwarm() const { return m_swarm; }
    int GetKidCount() const { return m_kids; }
    int GetPending() const { return m_pending; }
    bool IsFull() const { return m_full; }
    bool IsReleasing() const { return m_releasing; }
    float GetSpawnSpeed() const { return m_spawnSpeed; }
    float GetSpawnRadius() const { return m_spawnRadius; }
    // Where it bites and where the kids come out; both move up as it empties.
    Qel::Vector2 GetBitePoint() const;
    Qel::Vector2 GetLaunchPoint() const;
    // The reach of its bite round the bite point, without the avatar's radius.
    float GetBiteReach() const;

    void Fields(StateIo& io);
    // The scene shows the kids already released.
    void StateLoaded() override;

    void Spawn() override;
    void Update(float dt) override;
    void DebugDraw() override;
    void RemovedFromLevel(Level* level) override;
    void ForgetObject(GameObject* object) override;
    bool CanBeTailAttacked() const override;
    bool OnTailHit() override;
    void DoAI(float dt) override;
    bool CanShrink() override;
    bool IsWeakerThanAvatar(const Avatar& avatar) const override;
    bool IsVulnerable(int effectKind) override;
    bool CanBeFought() const override;
    void PlayAttackSound() override;
    void PlayGetAwaySound() override;
    void PlayIdleSound() override;
    void OnAvatarProximity(Avatar& avatar, bool weaker) override;

private:
    float Scale() const { return GetRadius() / GetReferenceRadius(); }
    // The swarm goes its own way and removes itself once empty.
    void ReleaseSwarm();
    void ReleaseKid(const Avatar& avatar);

    // Not owned: the level owns it.
    BeholderSwarm* m_swarm = nullptr;
    // Found when the beholder is made, so that a scene without it fails when the level loads.
    Qel::Actor* m_mouth = nullptr;
    float m_spawnSpeed = 1.0f;
    float m_spawnRadius = 1.0f;
    int32_t m_kids = FullKidCount;
    float m_burstCooldown = 0.0f;
    float m_emotionTimer = 0.2f;
    int32_t m_pending = 0;
    bool m_full = true;
    bool m_releasing = false;
    // While above 0 the mouth's animation holds off the bursts.
    float m_mouthTimer = 0.0f;
};
