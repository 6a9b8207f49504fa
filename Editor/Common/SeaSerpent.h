#pragma once
// The sea serpent.

#include "Editor/Common/Creature.h"
#include "src/Common/ObjectKeys/SeaSerpentKeys.h"

class SeaSerpent : public Qel::RTTIClass<SeaSerpent, Creature> {
public:
    static constexpr std::string_view ClassName = "SeaSerpent";
    static void Register();

    SeaSerpent();

    // The visual holds no more body parts than this, whatever the count says.
    static constexpr int MaxShownParts = 200;

    float GetRotation() const { return m_rotation; }
    // Lays the body out along the new rotation.
    void SetRotation(float value);
    // Kept as it was set, so that a level file gives back what it held. The visual is built anew
    // for a changed count: a head, that many parts (none below 1, MaxShownParts at most) and a tail.
    int GetPartsCount() const { return m_partsCount; }
    void SetPartsCount(int count);
    // The body keeps scale 1; its pieces take the radius's scale and spacing.
    void SetRadius(float radius) override;

private:
    // The pieces in a line behind the head, against the rotation.
    void UpdateLayout();

    float m_rotation;
    int m_partsCount;
    // The parts the visual was last built with; -1 before the first build.
    int m_builtParts = -1;
};
