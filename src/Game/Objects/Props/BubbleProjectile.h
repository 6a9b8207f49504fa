#pragma once
// A bubble shot by a bubble maker: it flies straight through walls, slowing down as it ages, and
// hits the avatar like an enemy once; it bursts on the avatar ("Kill") or shrinks away at the end
// of its lifetime ("DeadOld"), and leaves the level when that animation is over.

#include "src/Game/GameObject.h"
#include "src/Game/SerializableClass.h"

#include <memory>

class BubbleProjectile : public SerializableClass<BubbleProjectile, GameObject> {
public:
    static constexpr std::string_view ClassName = "BubbleProjectile";

    BubbleProjectile();
    ~BubbleProjectile() override;

    // Units per second at full strength.
    const Qel::Vector2& GetVelocity() const { return m_velocity; }
    void SetVelocity(const Qel::Vector2& velocity) { m_velocity = velocity; }
    // Seconds left.
    float GetLifetime() const { return m_lifetime; }
    void SetLifetime(float seconds) { m_lifetime = seconds; }
    float GetScale() const { return m_scale; }
    void SetScale(float scale) { m_scale = scale; }
    bool IsPopped() const { return m_popped; }
    Qel::Graphic& GetScene() const { return *m_scene; }
    // The share of the velocity it moves at with the lifetime left: (left / lifetime)^0.3125, 0
    // when BubbleMakerProjectileLifeTime is not above 0.
    static float SpeedFactor(float lifetimeLeft);

    bool IsPersistent() const override { return !m_popped; }
    void Fields(StateIo& io);

    void Update(float dt) override;
    void QueueRender(RenderQueue& renderQueue, LightQueue& lightQueue, const Qel::Aabb2& view) override;
    void DebugDraw() override;

private:
    std::unique_ptr<Qel::Graphic> m_scene;
    Qel::Vector2 m_velocity{0.0f, 0.0f};
    float m_lifetime;
    float m_scale = 1.0f;
    bool m_popped = false;
};
