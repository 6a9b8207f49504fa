#pragma once
// The barrel a sea hog lives in: made by its sea hog at spawn, it draws the hog between its two
// halves. Once the hog is a friend the empty cannon stays in the level without an owner.

#include "src/Game/GameObject.h"
#include "src/Game/SerializableClass.h"

#include <memory>

namespace Qel {
class Graphic;
}

class SeaHog;

class SeaHogCannon : public SerializableClass<SeaHogCannon, GameObject> {
public:
    static constexpr std::string_view ClassName = "SeaHogCannon";

    SeaHogCannon();
    ~SeaHogCannon() override;

    SeaHog* GetOwner() const { return m_owner; }
    void SetOwner(SeaHog* owner) { m_owner = owner; }
    float GetScale() const { return m_scale; }
    void SetScale(float scale) { m_scale = scale; }
    float GetRotation() const { return m_rotation; }
    void SetRotation(float degrees) { m_rotation = degrees; }
    // Whether the last draw met the view.
    bool IsVisible() const { return m_visible; }
    // The world box of the barrel.
    Qel::Aabb2 GetBox() const;
    // Both halves play their shot, when the cannon is in view.
    void PlayAttack();

    void Fields(StateIo& io);

    void QueueRender(RenderQueue& renderQueue, LightQueue& lightQueue, const Qel::Aabb2& view) override;
    void DebugDraw() override;
    void ForgetObject(GameObject* object) override;

private:
    std::unique_ptr<Qel::Graphic> m_top;
    std::unique_ptr<Qel::Graphic> m_bottom;
    SeaHog* m_owner = nullptr;
    float m_scale = 1.0f;
    float m_rotation = 0.0f;
    bool m_visible = false;
};
