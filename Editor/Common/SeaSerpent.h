#pragma once
// The sea serpent.

#include "Editor/Common/Creature.h"
#include "src/Common/ObjectKeys/SeaSerpentKeys.h"

class SeaSerpent : public Qel::RTTIClass<SeaSerpent, Creature> {
public:
    static constexpr std::string_view ClassName = "SeaSerpent";
    static void Register();

    SeaSerpent();

    float GetRotation() const { return m_rotation; }
    void SetRotation(float value) { m_rotation = value; }
    // Kept as a float; read back truncated.
    int GetPartsCount() const { return static_cast<int>(m_partsCount); }
    void SetPartsCount(int count) { m_partsCount = static_cast<float>(count); }

private:
    float m_rotation;
    float m_partsCount;
};
