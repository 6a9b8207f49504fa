#pragma once
// A crusher that closes and opens on a timer.

#include "Editor/Common/GameObject.h"
#include "src/Common/ObjectKeys/CrusherKeys.h"

class Crusher : public Qel::RTTIClass<Crusher, GameObject> {
public:
    static constexpr std::string_view ClassName = "Crusher";
    static void Register();

    Crusher();

    CrusherVisual GetVisualKind() const { return m_visualKind; }
    void SetVisualKind(CrusherVisual value) { m_visualKind = value; }
    bool GetEnabled() const { return m_enabled; }
    void SetEnabled(bool value) { m_enabled = value; }
    bool GetHorizontal() const { return m_horizontal; }
    void SetHorizontal(bool value) { m_horizontal = value; }
    bool GetInitiallyClosed() const { return m_initiallyClosed; }
    void SetInitiallyClosed(bool value) { m_initiallyClosed = value; }
    float GetDistance() const { return m_distance; }
    void SetDistance(float value) { m_distance = value; }
    float GetInitialDelay() const { return m_initialDelay; }
    void SetInitialDelay(float value) { m_initialDelay = value; }
    float GetForwardDelay() const { return m_forwardDelay; }
    void SetForwardDelay(float value) { m_forwardDelay = value; }
    float GetBackDelay() const { return m_backDelay; }
    void SetBackDelay(float value) { m_backDelay = value; }
    float GetForwardSpeed() const { return m_forwardSpeed; }
    void SetForwardSpeed(float value) { m_forwardSpeed = value; }
    float GetBackwardSpeed() const { return m_backwardSpeed; }
    void SetBackwardSpeed(float value) { m_backwardSpeed = value; }
    const std::string& GetSoundPreset() const { return m_soundPreset; }
    void SetSoundPreset(const std::string& value) { m_soundPreset = value; }

    // A newly placed crusher is a hammer fish, visual 2.
    void InitNewObject() override;

private:
    CrusherVisual m_visualKind;
    bool m_enabled;
    bool m_horizontal;
    bool m_initiallyClosed;
    float m_distance;
    float m_initialDelay;
    float m_forwardDelay;
    float m_backDelay;
    float m_forwardSpeed;
    float m_backwardSpeed;
    std::string m_soundPreset;
};
