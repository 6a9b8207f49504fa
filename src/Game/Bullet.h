#pragma once
// The projectile a friend in the avatar's chain fires at an object it has swum round: it homes in
// on its target, converts it or bounces off it, and goes once its animation has played out.

#include "src/Game/GameObject.h"
#include "src/Game/SerializableClass.h"

#include <memory>

class TailAttackedObject;

class Bullet : public SerializableClass<Bullet, GameObject> {
public:
    static constexpr std::string_view ClassName = "Bullet";

    // Makes its scene, the effect "Bullet".
    Bullet();
    ~Bullet() override;

    TailAttackedObject* GetTarget() const { return m_target; }
    void SetTarget(TailAttackedObject* target) { m_target = target; }
    float GetSpeed() const { return m_speed; }
    bool HasBounced() const { return m_bounced; }
    const Qel::Vector2& GetVelocity() const { return m_velocity; }
    Qel::Graphic* GetScene() const { return m_scene.get(); }

    void Fields(StateIo& io);
    // Without its target it only plays out.
    void StateLoaded() override;

    void Update(float dt) override;
    void QueueRender(RenderQueue& renderQueue, LightQueue& lightQueue, const Qel::Aabb2& view) override;
    void ForgetObject(GameObject* object) override;

private:
    void Hit();

    TailAttackedObject* m_target = nullptr;
    std::unique_ptr<Qel::Graphic> m_scene;
    float m_speed = 0.4f;
    Qel::Vector2 m_velocity{0.0f, 0.0f};
    bool m_bounced = false;
};
