#pragma once
// The way out of a level: a whirlpool that draws the avatar in and ends the level as won when the
// avatar swims into it, whether or not it is the current goal of the progress chain.

#include "src/Game/ProgressChainElement.h"

#include <memory>

class Exit : public SerializableClass<Exit, ProgressChainElement> {
public:
    static constexpr std::string_view ClassName = "Exit";

    // Makes its scene, the item "Exit", fully formed.
    Exit();
    ~Exit() override;

    bool IsReached() const { return m_reached; }
    Qel::Graphic* GetScene() const { return m_scene.get(); }

    void Fields(StateIo& io);
    void StateLoaded() override;

    void Update(float dt) override;
    void QueueRender(RenderQueue& renderQueue, LightQueue& lightQueue, const Qel::Aabb2& view) override;
    bool IsCompleted() const override { return m_reached; }
    void ShowHudIcon(float screenX, float screenY, float alpha) override;

private:
    std::unique_ptr<Qel::Graphic> m_scene;
    bool m_reached = false;
};
