#pragma once
// The lights of the level's objects for one frame. Every light is one scaled, tinted copy of the
// effect "DefaultLight", added onto what lies under it; the level draws the queue into its
// lighting pass.

#include "QelEngine/Common/Actor.h"

#include <memory>
#include <vector>

namespace Qel {
class Graphic;
}

class LightQueue : public Qel::Actor {
public:
    struct Light {
        float x = 0.0f;
        float y = 0.0f;
        Qel::Color color;
        // Of the DefaultLight graphic.
        float scale = 1.0f;
    };

    // Takes "DefaultLight" from the effects library.
    LightQueue();
    ~LightQueue() override;

    void Add(float x, float y, Qel::Color color, float scale);
    void Clear();
    const std::vector<Light>& GetLights() const { return m_lights; }

    // Added to every light's position; the level's camera sets it to minus the view's corner.
    const Qel::Vector2& GetOffset() const { return m_offset; }
    void SetOffset(const Qel::Vector2& offset) { m_offset = offset; }
    Qel::Graphic* GetDefaultLight() const { return m_defaultLight.get(); }

    void Update(int32_t timeMs) override;
    void AcquireResources() override;
    void ReleaseResources() override;
    void Render(const Qel::RenderState& state) override;

private:
    Qel::Vector2 m_offset{0.0f, 0.0f};
    std::vector<Light> m_lights;
    std::unique_ptr<Qel::Graphic> m_defaultLight;
};
