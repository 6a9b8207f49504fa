#pragma once
// A piece of toxic junk.

#include "Editor/Common/GameObject.h"
#include "src/Common/ObjectKeys/ToxicJunkKeys.h"

class ToxicJunk : public Qel::RTTIClass<ToxicJunk, GameObject> {
public:
    static constexpr std::string_view ClassName = "ToxicJunk";
    static void Register();

    ToxicJunk();

    float GetRotation() const { return m_rotation; }
    void SetRotation(float value) { m_rotation = value; }
    float GetScale() const { return m_scale; }
    void SetScale(float value) { m_scale = value; }
    ToxicJunkVisual GetVisualKind() const { return m_visualKind; }
    void SetVisualKind(ToxicJunkVisual value) { m_visualKind = value; }

private:
    float m_rotation;
    float m_scale;
    ToxicJunkVisual m_visualKind;
};
