#pragma once
// Litter on the sea floor, barrels and wheels, that poisons the avatar while it swims too close.

#include "src/Common/ObjectKeys/ToxicJunkKeys.h"
#include "src/Game/GameObject.h"
#include "src/Game/SerializableClass.h"

#include <memory>

namespace Qel {
class Graphic;
}

class ToxicJunk : public SerializableClass<ToxicJunk, GameObject> {
public:
    static constexpr std::string_view ClassName = "ToxicJunk";
    static void Register();

    // The looks and their item scenes, by Visual.
    static constexpr int VisualCount = 4;
    static constexpr const char* VisualNames[VisualCount] = {"Barrel1", "Barrel2", "Wheel1", "Wheel2"};
    // The poison's reach per unit of Scale, from the centre to the avatar's.
    static constexpr float Reach = 1.1f;

    ToxicJunk();
    ~ToxicJunk() override;

    // Level-file properties.
    float GetRotation() const { return m_rotation; }
    void SetRotation(float degrees) { m_rotation = degrees; }
    float GetScale() const { return m_scale; }
    void SetScale(float scale) { m_scale = scale; }
    ToxicJunkVisual GetVisualKind() const { return m_visual; }
    // Replaces the scene; a value outside 0..3 is refused with a warning, keeping the look.
    void SetVisualKind(ToxicJunkVisual visual);

    Qel::Graphic* GetScene() const { return m_scene.get(); }

    void Fields(StateIo& io);
    void StateLoaded() override;

    void Update(float dt) override;
    void QueueRender(RenderQueue& renderQueue, LightQueue& lightQueue, const Qel::Aabb2& view) override;
    void DebugDraw() override;

private:
    float m_rotation = ToxicJunkKeys::Rotation;
    float m_scale = ToxicJunkKeys::Scale;
    ToxicJunkVisual m_visual = ToxicJunkKeys::Visual;
    std::unique_ptr<Qel::Graphic> m_scene;
};
