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
    // Swaps the actor for the kind's (a kind without one keeps the current) and lays it out.
    void SetVisualKind(CrusherVisual value);
    bool GetEnabled() const { return m_enabled; }
    void SetEnabled(bool value) { m_enabled = value; }
    bool GetHorizontal() const { return m_horizontal; }
    void SetHorizontal(bool value);
    bool GetInitiallyClosed() const { return m_initiallyClosed; }
    void SetInitiallyClosed(bool value) { m_initiallyClosed = value; }
    float GetDistance() const { return m_distance; }
    // Held within the reach of the kind's actor.
    void SetDistance(float value);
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

    // 0 right, 180 left, 90 down, 270 up: where the crusher moves as it closes.
    float GetDirectionAngle() const;

private:
    // Clamps the distance to the kind's reach and turns the actor along the direction.
    void UpdateLayout();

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
