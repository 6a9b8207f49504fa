#pragma once
// A level graphic that the level's lighting treats as a round obstacle: placed in a layer's level
// graphics, it registers with its layer every update. It is never drawn itself.

#include "QelEngine/Common/Image.h"

#include <string>
#include <vector>

class OcclusionCircle : public Qel::RTTIClass<OcclusionCircle, Qel::Image> {
public:
    static constexpr std::string_view ClassName = "OcclusionCircle";
    static void Register();

    // Looks like the effect "OcclusionCircle" when the effects library has it as an image; scale
    // (1, 1), pivot at the centre, radius 8.
    OcclusionCircle();

    // In world units; the image is 2 x Radius x 256 pixels across.
    float GetRadius() const { return m_radius; }
    void SetRadius(float radius);
    float GetOcclusionRadius() const { return m_occlusionRadius; }
    void SetOcclusionRadius(float radius) { m_occlusionRadius = radius; }
    // Layer names separated by commas, which the lighting leaves out.
    const std::string& GetIgnoreLayers() const { return m_ignoreLayers; }
    void SetIgnoreLayers(const std::string& names);
    // The names, without the blanks around them.
    const std::vector<std::string>& GetIgnoredLayers() const { return m_ignoredLayers; }

    void Update(int32_t timeMs) override;
    void Render(const Qel::RenderState& state) override;

private:
    float m_radius = 8.0f;
    float m_occlusionRadius = 2.0f;
    std::string m_ignoreLayers;
    std::vector<std::string> m_ignoredLayers;
};
