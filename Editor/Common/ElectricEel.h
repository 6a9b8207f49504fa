#pragma once
// A swarm of electric eels.

#include "Editor/Common/GameObject.h"
#include "src/Common/ObjectKeys/ElectricEelKeys.h"

class ElectricEel : public Qel::RTTIClass<ElectricEel, GameObject> {
public:
    static constexpr std::string_view ClassName = "ElectricEel";
    static void Register();

    ElectricEel();

    float GetRotation() const { return m_rotation; }
    void SetRotation(float value);
    float GetScale() const { return m_scale; }
    // A multiple of the scale the eel has in its scene file.
    void SetScale(float value);
    float GetSpeed() const { return m_speed; }
    void SetSpeed(float value) { m_speed = value; }

private:
    // The x scale of the eel in its scene file.
    float m_ownScale = 1.0f;
    float m_rotation;
    float m_scale;
    float m_speed;
};
