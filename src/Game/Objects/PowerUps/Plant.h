#pragma once
// A power-up plant: it grows a fruit at its "FruitMarker", lets the avatar eat it when the avatar
// swims up to the fruit, and grows it again.

#include "src/Game/Objects/PowerUps/PowerUpIconObject.h"

class Plant : public AbstractSerializableClass<Plant, PowerUpIconObject> {
public:
    static constexpr std::string_view ClassName = "Plant";

    enum State : int32_t { Growing = 0, Mature = 1, Eaten = 2 };

    // The avatar eats only within this distance of the plant itself.
    static constexpr float EatDistance = 4.0f;

    // The item scene of the kind; without its graphic "Plant" the markers play on the scene,
    // without "FruitMarker" the fruit hangs at the plant's position (both with a warning).
    explicit Plant(PowerUpKind kind);
    ~Plant() override;

    State GetPlantState() const { return m_state; }
    Qel::Graphic* GetScene() const { return m_scene.get(); }
    Qel::Graphic* GetPlantGraphic() const { return m_plant; }
    // Where the fruit hangs, in the world.
    Qel::Vector2 GetFruitPosition() const;

    bool GetIconPosition(Qel::Vector2& position) const override;
    void ApplyEffect(Avatar& avatar) override;

    void Fields(StateIo& io);
    // A mature plant shows its fruit; any other grows it anew.
    void StateLoaded() override;

    void Spawn() override;
    void Update(float dt) override;
    void QueueRender(RenderQueue& renderQueue, LightQueue& lightQueue, const Qel::Aabb2& view) override;
    void DebugDraw() override;

private:
    // The graphic that plays "Grow" and "Eat".
    Qel::Graphic& Stem() const;

    std::unique_ptr<Qel::Graphic> m_scene;
    Qel::Graphic* m_plant = nullptr;
    Qel::Graphic* m_fruitMarker = nullptr;
    State m_state = Growing;
};
