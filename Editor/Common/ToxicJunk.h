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
    void SetRotation(float value);
    float GetScale() const { return m_scale; }
    void SetScale(float value);
    ToxicJunkVisual GetVisualKind() const { return m_visualKind; }
    // 0 and 1 barrels, 2 and 3 wheels; any other kind keeps the current actor. The rotation and
    // scale are applied anew either way.
    void SetVisualKind(ToxicJunkVisual value);

private:
    float m_rotation;
    float m_scale;
    ToxicJunkVisual m_visualKind;
};
