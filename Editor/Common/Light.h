#pragma once
// A light of the level.

#include "Editor/Common/GameObject.h"
#include "src/Common/ObjectKeys/LightKeys.h"

namespace Qel {
class Graphic;
}

class Light : public Qel::RTTIClass<Light, GameObject> {
public:
    static constexpr std::string_view ClassName = "Light";
    static void Register();

    Light();

    bool GetEnabled() const { return m_enabled; }
    void SetEnabled(bool value) { m_enabled = value; }
    Qel::Color GetColor() const { return m_color; }
    // The bulb shows the colour opaque, the glow as it is.
    void SetColor(Qel::Color value);
    float GetRadius() const { return m_radius; }
    // The glow's scale.
    void SetRadius(float value);
    float GetEnableTime() const { return m_enableTime; }
    void SetEnableTime(float value) { m_enableTime = value; }

    // A selected light shows its glow, any other only its bulb.
    void SetSelected(bool selected) override;

private:
    void ApplyLook();

    // The two children of the visual, which owns them; null without a visual.
    Qel::Graphic* m_bulb = nullptr;
    Qel::Graphic* m_glow = nullptr;
    bool m_enabled;
    Qel::Color m_color;
    float m_radius;
    float m_enableTime;
};
