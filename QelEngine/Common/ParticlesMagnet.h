#pragma once
// A rectangle beside particle emitters (a sibling in the actor tree) that pulls their particles
// towards its outline, from (0, 0) to Size in its own coordinates; particles inside are pushed out
// to the nearest edge. Its pull is Strength units per second, divided by the distance to the
// power Attenuation.

#include "QelEngine/Common/Graphic.h"

namespace Qel {

class ParticlesMagnet : public AnimableClass<ParticlesMagnet, Graphic> {
public:
    static constexpr std::string_view ClassName = "Qel::ParticlesMagnet";
    static void Register();

    ParticlesMagnet() = default;

    float GetAttenuation() const { return m_attenuation; }
    void SetAttenuation(float attenuation) { m_attenuation = attenuation; }
    float GetStrength() const { return m_strength; }
    void SetStrength(float strength) { m_strength = strength; }

private:
    float m_attenuation = 0.0f;
    float m_strength = 1000.0f;
};

} // namespace Qel
