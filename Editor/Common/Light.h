#pragma once
// A light of the level.

#include "Editor/Common/GameObject.h"
#include "src/Common/ObjectKeys/LightKeys.h"

class Light : public Qel::RTTIClass<Light, GameObject> {
public:
    static constexpr std::string_view ClassName = "Light";
    static void Register();

    Light();

    bool GetEnabled() const { return m_enabled; }
    void SetEnabled(bool value) { m_enabled = value; }
    Qel::Color GetColor() const { return m_color; }
    void SetColor(Qel::Color value) { m_color = value; }
    float GetRadius() const { return m_radius; }
    void SetRadius(float value) { m_radius = value; }
    float GetEnableTime() const { return m_enableTime; }
    void SetEnableTime(float value) { m_enableTime = value; }

private:
    bool m_enabled;
    Qel::Color m_color;
    float m_radius;
    float m_enableTime;
};
