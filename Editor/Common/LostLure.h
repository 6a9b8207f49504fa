/*
 * Declares a placeable object with one key of its own, a scale whose setter also resizes the
 * visual.
 */
#pragma once
// A lost lure.

#include "Editor/Common/GameObject.h"
#include "src/Common/ObjectKeys/LostLureKeys.h"

class LostLure : public Qel::RTTIClass<LostLure, GameObject> {
public:
    static constexpr std::string_view ClassName = "LostLure";
    static void Register();

    LostLure();

    float GetScale() const { return m_scale; }
    void SetScale(float value);

private:
    float m_scale;
};
