#pragma once
// A wall of bubbles that closes a passage until the friends' house that owns it is filled: a box
// blocker as large as its picture, which thins while friends arrive at the house and bursts when
// the house is full.

#include "src/Game/DefaultBoxBlocker.h"

#include <memory>

namespace Qel {
class Graphic;
}

class BubbleWall : public SerializableClass<BubbleWall, DefaultBoxBlocker> {
public:
    static constexpr std::string_view ClassName = "BubbleWall";

    // The item "BubbleWall", held at its thickest; the box is its extent, centred on the position.
    BubbleWall();
    ~BubbleWall() override;

    Qel::Graphic* GetScene() const { return m_scene.get(); }
    // Shows the wall thinned to the fraction of its house that is filled, 0..1.
    void ShowFilling(float fraction);
    // The house is full: the wall stops blocking and bursts ("Unlocked" plays every time).
    void Unlock();

    void Fields(StateIo& /*io*/) {}
    // A wall saved open shows its burst end.
    void StateLoaded() override;

    void QueueRender(RenderQueue& renderQueue, LightQueue& lightQueue, const Qel::Aabb2& view) override;
    void DebugDraw() override;

private:
    std::unique_ptr<Qel::Graphic> m_scene;
};
