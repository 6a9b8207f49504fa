#pragma once
// A jellyfish that rises and sinks.

#include "Editor/Common/GameObject.h"
#include "src/Common/ObjectKeys/JellyfishKeys.h"

class Jellyfish : public Qel::RTTIClass<Jellyfish, GameObject> {
public:
    static constexpr std::string_view ClassName = "Jellyfish";
    static void Register();

    Jellyfish();

    float GetScale() const { return m_scale; }
    // A multiple of the scale the jellyfish has in its scene file.
    void SetScale(float value);
    float GetUpSpeed() const { return m_upSpeed; }
    void SetUpSpeed(float value) { m_upSpeed = value; }
    float GetDownSpeed() const { return m_downSpeed; }
    void SetDownSpeed(float value) { m_downSpeed = value; }
    float GetDistance() const { return m_distance; }
    void SetDistance(float value) { m_distance = value; }
    float GetAnimationSpeed() const { return m_animationSpeed; }
    void SetAnimationSpeed(float value) { m_animationSpeed = value; }
    float GetInitialDelay() const { return m_initialDelay; }
    void SetInitialDelay(float value) { m_initialDelay = value; }

private:
    // The scale of the jellyfish in its scene file.
    Qel::Vector2 m_ownScale{1.0f, 1.0f};
    float m_scale;
    float m_upSpeed;
    float m_downSpeed;
    float m_distance;
    float m_animationSpeed;
    float m_initialDelay;
};
