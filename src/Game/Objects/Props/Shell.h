#pragma once
// A shell: a clam that waits in place, draws roaming creatures round itself, and snaps at the
// avatar when it comes within range: it reacts, opens and hits at the end of the attack delay if
// the avatar is still close. It leaves alone an avatar hidden from enemies.

#include "src/Game/RoamAttractor.h"
#include "src/Game/SerializableClass.h"

#include <memory>

namespace Qel {
class Graphic;
}

class Shell : public SerializableClass<Shell, RoamAttractor> {
public:
    static constexpr std::string_view ClassName = "Shell";

    enum State : int32_t { Lurking = 0, Reacting = 1, Striking = 2 };

    // The character "Shell", playing "Idle".
    Shell();
    ~Shell() override;

    State GetState() const { return m_state; }
    float GetTimer() const { return m_timer; }
    Qel::Graphic* GetScene() const { return m_scene.get(); }

    // The attack range.
    float GetAttractRadius() const override;

    void Update(float dt) override;
    void QueueRender(RenderQueue& renderQueue, LightQueue& lightQueue, const Qel::Aabb2& view) override;
    void DebugDraw() override;

    // Only the common fields are saved: a loaded shell starts lurking.
    void Fields(StateIo& /*io*/) {}

private:
    std::unique_ptr<Qel::Graphic> m_scene;
    State m_state = Lurking;
    float m_timer = 0.0f;
};
