#pragma once
// An angler fish: hides in the ground and, when the avatar comes within its attack range, shows
// itself and bites after a short delay. A bite hits the avatar as an enemy does and marks the
// level as one where the avatar was bitten. It leaves alone an avatar hidden from enemies.

#include "src/Game/GameObject.h"
#include "src/Game/SerializableClass.h"

#include <memory>

namespace Qel {
class Graphic;
}

class AnglerFish : public SerializableClass<AnglerFish, GameObject> {
public:
    static constexpr std::string_view ClassName = "AnglerFish";

    enum State : int32_t { Lurking = 0, Striking = 1 };

    // The character "AnglerFish", playing "StaticF".
    AnglerFish();
    ~AnglerFish() override;

    State GetState() const { return m_state; }
    float GetTimer() const { return m_timer; }
    Qel::Graphic* GetScene() const { return m_scene.get(); }

    void Update(float dt) override;
    void QueueRender(RenderQueue& renderQueue, LightQueue& lightQueue, const Qel::Aabb2& view) override;
    void DebugDraw() override;

    // Only the common fields are saved: a loaded fish starts lurking.
    void Fields(StateIo& /*io*/) {}

private:
    std::unique_ptr<Qel::Graphic> m_scene;
    State m_state = Lurking;
    float m_timer = 0.0f;
};
