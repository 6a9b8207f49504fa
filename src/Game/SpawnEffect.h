#pragma once
// The flash of a creature appearing when its trigger fires. Not kept by checkpoints; it goes once
// its animation has played. No level file names it, so it has no class of its own in the
// registry: it is made directly.

#include "src/Game/GameObject.h"

#include <memory>

class SpawnEffect : public GameObject {
public:
    // Makes its scene, the effect "Spawn", playing from its first frame.
    SpawnEffect();
    ~SpawnEffect() override;

    Qel::Graphic* GetScene() const { return m_scene.get(); }

    bool IsPersistent() const override { return false; }
    void Update(float dt) override;
    void QueueRender(RenderQueue& renderQueue, LightQueue& lightQueue, const Qel::Aabb2& view) override;

private:
    std::unique_ptr<Qel::Graphic> m_scene;
};
