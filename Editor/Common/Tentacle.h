/*
 * Describes a level object with three values, of which scale and rotation also reach its visual
 * while amplitude is only stored.
 */
#pragma once
// A swaying tentacle.

#include "Editor/Common/GameObject.h"
#include "src/Common/ObjectKeys/TentacleKeys.h"

class Tentacle : public Qel::RTTIClass<Tentacle, GameObject> {
public:
    static constexpr std::string_view ClassName = "Tentacle";
    static void Register();

    Tentacle();

    float GetScale() const { return m_scale; }
    void SetScale(float value);
    float GetRotation() const { return m_rotation; }
    void SetRotation(float value);
    float GetAmplitude() const { return m_amplitude; }
    void SetAmplitude(float value) { m_amplitude = value; }

private:
    // The scale as set, before Pixels::SceneScale converts it for the visual.
    float m_scale;
    float m_rotation;
    float m_amplitude;
};
