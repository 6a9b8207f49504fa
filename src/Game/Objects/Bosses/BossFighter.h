#pragma once
// The bully fish. Triggered, it circles the avatar; with the avatar two to three units away and in
// front of it, it winds up and charges. A charge into the avatar hurts it hard; one that misses and
// hits a wall (or meets nothing for five seconds) leaves it stunned, and while it is stunned an
// avatar with its ring of friends can hit it. Six hits beat it: it joins as the fighter helper,
// "LoveTap" is unlocked, and the level ends five seconds later.

#include "src/Game/FixedStepMotion.h"
#include "src/Game/GameObject.h"
#include "src/Game/SerializableClass.h"

#include <memory>

namespace Qel {
class Actor;
class Graphic;
} // namespace Qel

class BossFighter : public SerializableClass<BossFighter, GameObject> {
public:
    static constexpr std::string_view ClassName = "BossFighter";

    enum State : int32_t {
        Waiting = 0,
        Circling = 1,
        WindingUp = 2,
        Charging = 3,
        HitAvatar = 4,
        Crashed = 5,
        Stunned = 6,
        Recovering = 7,
        Beaten = 8,
    };
    static constexpr int32_t kHitPoints = 6;
    // A charge that has met nothing for this long ends as a crash.
    static constexpr float kLongestCharge = 5.0f;

    BossFighter();
    ~BossFighter() override;

    int32_t GetFighterState() const { return m_state; }
    float GetStateTimer() const { return m_stateTimer; }
    float GetContactCooldown() const { return m_contactCooldown; }
    int32_t GetHitPoints() const { return m_hitPoints; }
    float GetHeading() const { return m_heading; }
    void SetHeading(float heading) { m_heading = heading; }
    const Qel::Vector2& GetVelocity() const { return m_velocity; }
    void SetVelocity(const Qel::Vector2& velocity) { m_velocity = velocity; }
    const Qel::Vector2& GetCentre() const { return m_motion.GetPosition(); }
    float GetStepAccumulator() const { return m_motion.GetAccumulator(); }
    Qel::Graphic* GetScene() const { return m_scene.get(); }
    Qel::Actor* GetBodyDamage() const { return m_bodyDamage; }
    Qel::Actor* GetHeadDamage() const { return m_headDamage; }

    void Fields(StateIo& io);
    void StateLoaded() override;

    void Spawn() override;
    void Update(float dt) override;
    void QueueRender(RenderQueue& renderQueue, LightQueue& lightQueue, const Qel::Aabb2& view) override;
    void DebugDraw() override;
    // Starts the circling; every trigger starts the fight music.
    void Trigger(GameObject* trigger) override;

private:
    void UpdateState(const Qel::Vector2& avatar, float dt);
    void Step(const Qel::Vector2& wallPush, const Qel::Vector2& avatar);
    void Crash();
    void UpdateHeading(const Qel::Vector2& avatar, float dt);
    void TouchAvatar(Avatar& avatar);
    void ShowDamage();

    std::unique_ptr<Qel::Graphic> m_scene;
    Qel::Actor* m_bodyDamage = nullptr;
    Qel::Actor* m_headDamage = nullptr;
    int32_t m_state = Waiting;
    float m_stateTimer = 0.0f;
    float m_contactCooldown = 0.0f;
    int32_t m_hitPoints = kHitPoints;
    float m_heading = 0.0f;
    Qel::Vector2 m_velocity{0.0f, 0.0f};
    // Its centre's steps.
    FixedStepMotion m_motion;
};
