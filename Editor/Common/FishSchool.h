#pragma once
// A school of fish.

#include "Editor/Common/GameObject.h"
#include "src/Common/ObjectKeys/FishSchoolKeys.h"

class FishSchool : public Qel::RTTIClass<FishSchool, GameObject> {
public:
    static constexpr std::string_view ClassName = "FishSchool";
    static void Register();

    FishSchool();

    int GetCount() const { return m_count; }
    void SetCount(int value) { m_count = value; }
    FishSchoolVisual GetVisualKind() const { return m_visualKind; }
    // 0 fireflies, 1 a school of fish; any other kind keeps the current actor.
    void SetVisualKind(FishSchoolVisual value);

private:
    int m_count;
    FishSchoolVisual m_visualKind;
};
