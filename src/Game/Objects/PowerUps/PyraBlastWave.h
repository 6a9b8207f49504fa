#pragma once
// The blast power-up: a ring that grows from where the avatar ate it up to PyraBlastPowerUpRadius,
// turning the enemies it reaches into friends, a few each frame.

#include "src/Game/GameObject.h"
#include "src/Game/SerializableClass.h"

#include <memory>

namespace Qel {
class Graphic;
}

class PyraBlastWave : public SerializableClass<PyraBlastWave, GameObject> {
public:
    static constexpr std::string_view ClassName = "PyraBlastWave";

    // Units a second.
    static constexpr float GrowthRate = 6.5f;
    static constexpr float StartRadius = 0.1f;
    // Enemies converted at most in one frame.
    static constexpr int ConversionsPerFrame = 8;
    // The radius once the ring has reached its full size.
    static constexpr float FullSize = -1.0f;

    // The effect "PyraBlastWave".
    PyraBlastWave();
    ~PyraBlastWave() override;

    float GetRadius() const { return m_radius; }
    Qel::Graphic* GetScene() const { return m_scene.get(); }

    void Fields(StateIo& io);

    void Update(float dt) override;
    void QueueRender(RenderQueue& renderQueue, LightQueue& lightQueue, const Qel::Aabb2& view) override;
    void DebugDraw() override;

private:
    std::unique_ptr<Qel::Graphic> m_scene;
    float m_radius = StartRadius;
};
