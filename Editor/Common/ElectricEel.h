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
    void SetRotation(float value) { m_rotation = value; }
    float GetScale() const { return m_scale; }
    void SetScale(float value) { m_scale = value; }
    float GetSpeed() const { return m_speed; }
    void SetSpeed(float value) { m_speed = value; }

private:
    float m_rotation;
    float m_scale;
    float m_speed;
};
