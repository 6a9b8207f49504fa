/*
 * Holds a geyser's switch, direction and three times for editing. Only the direction changes what
 * the level window shows; the class runs no timer.
 */
#pragma once
// A geyser that erupts on a timer.

#include "Editor/Common/GameObject.h"
#include "src/Common/ObjectKeys/GeyserKeys.h"

class Geyser : public Qel::RTTIClass<Geyser, GameObject> {
public:
    static constexpr std::string_view ClassName = "Geyser";
    static void Register();

    Geyser();

    bool GetEnabled() const { return m_enabled; }
    void SetEnabled(bool value) { m_enabled = value; }
    float GetDirection() const { return m_direction; }
    // The visual points along it.
    void SetDirection(float value);
    float GetInitialDelay() const { return m_initialDelay; }
    // Stored without a range check, as are the two times below, so a negative value is kept as
    // given.
    void SetInitialDelay(float value) { m_initialDelay = value; }
    float GetIdleTime() const { return m_idleTime; }
    void SetIdleTime(float value) { m_idleTime = value; }
    float GetEruptionTime() const { return m_eruptionTime; }
    void SetEruptionTime(float value) { m_eruptionTime = value; }

private:
    bool m_enabled;
    // In degrees, with 90 leaving the visual unrotated.
    float m_direction;
    float m_initialDelay;
    float m_idleTime;
    float m_eruptionTime;
};
