#pragma once
// A single power-up fruit: the avatar eats it by touching it, and it is gone. Named in another
// object's Target list, it waits hidden until that object fires.

#include "src/Game/Objects/PowerUps/PowerUpIconObject.h"

class Fruit : public AbstractSerializableClass<Fruit, PowerUpIconObject> {
public:
    static constexpr std::string_view ClassName = "Fruit";

    // The item scene of the kind's fruit ("SpeedBurstFruit").
    explicit Fruit(PowerUpKind kind);
    ~Fruit() override;

    bool IsEaten() const { return m_eaten; }
    Qel::Graphic* GetScene() const { return m_scene.get(); }

    bool GetIconPosition(Qel::Vector2& position) const override;
    void ApplyEffect(Avatar& avatar) override;

    void Fields(StateIo& io);
    // An eaten fruit plays "Eat" again, silently, and goes.
    void StateLoaded() override;

    void Spawn() override;
    void Update(float dt) override;
    void QueueRender(RenderQueue& renderQueue, LightQueue& lightQueue, const Qel::Aabb2& view) override;
    void DebugDraw() override;
    void BecomeTriggerTarget(GameObject* trigger) override;
    void Trigger(GameObject* trigger) override;

private:
    std::unique_ptr<Qel::Graphic> m_scene;
    bool m_eaten = false;
};
