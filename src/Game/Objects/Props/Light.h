#pragma once
// An invisible point light of the level: a coloured circle in the level's light pass, switched
// off and on by triggers with a fade.

#include "src/Common/ObjectKeys/LightKeys.h"
#include "src/Game/GameObject.h"
#include "src/Game/SerializableClass.h"

#include "QelEngine/Common/Color.h"

class Light : public SerializableClass<Light, GameObject> {
public:
    static constexpr std::string_view ClassName = "Light";
    static void Register();

    Light() = default;

    // Level-file properties.
    bool GetEnabled() const { return m_enabled; }
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    Qel::Color GetColor() const { return m_color; }
    void SetColor(Qel::Color color) { m_color = color; }
    float GetRadius() const { return m_radius; }
    void SetRadius(float radius) { m_radius = radius; }
    // The length of the fade between off and on; 0 switches at once.
    float GetEnableTime() const { return m_enableTime; }
    void SetEnableTime(float seconds) { m_enableTime = seconds; }

    // 0 (off) .. 1 (on).
    float GetIntensity() const { return m_intensity; }

    void Fields(StateIo& io);

    void Spawn() override;
    void Update(float dt) override;
    void QueueRender(RenderQueue& renderQueue, LightQueue& lightQueue, const Qel::Aabb2& view) override;
    // A trigger switches the light off and on.
    void Trigger(GameObject* trigger) override;

private:
    bool m_enabled = LightKeys::Enabled;
    Qel::Color m_color = LightKeys::Color;
    float m_radius = LightKeys::Radius;
    float m_enableTime = LightKeys::EnableTime;
    float m_intensity = 1.0f;
};
