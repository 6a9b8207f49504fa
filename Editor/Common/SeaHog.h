/*
 * Holds the rotation and the three attack values of one sea hog, which start from the defaults in
 * SeaHogKeys. Setting the rotation also turns the visual; the attack values are only stored and
 * handed back.
 */
#pragma once
// The sea hog, which charges along its rotation.

#include "Editor/Common/Creature.h"
#include "src/Common/ObjectKeys/SeaHogKeys.h"

class SeaHog : public Qel::RTTIClass<SeaHog, Creature> {
public:
    static constexpr std::string_view ClassName = "SeaHog";
    static void Register();

    SeaHog();

    float GetRotation() const { return m_rotation; }
    // The visual turns with it, upright at the default -90.
    void SetRotation(float value);
    float GetAttackDistance() const { return m_attackDistance; }
    void SetAttackDistance(float value) { m_attackDistance = value; }
    float GetAttackVelocity() const { return m_attackVelocity; }
    void SetAttackVelocity(float value) { m_attackVelocity = value; }
    float GetReturnVelocity() const { return m_returnVelocity; }
    void SetReturnVelocity(float value) { m_returnVelocity = value; }

private:
    // Change it through SetRotation, as a direct write would leave the visual at its old angle.
    float m_rotation;
    float m_attackDistance;
    float m_attackVelocity;
    float m_returnVelocity;
};
