/*
 * Holds a radius and two messages for the urchin boss in the editor. The setters only store their
 * values, so a new radius does not rescale the visual as it does for a Creature. Starting values
 * come from BossDrUrchinKeys.
 */
#pragma once
// The urchin boss.

#include "Editor/Common/GameObject.h"
#include "src/Common/ObjectKeys/BossDrUrchinKeys.h"

class BossDrUrchin : public Qel::RTTIClass<BossDrUrchin, GameObject> {
public:
    static constexpr std::string_view ClassName = "BossDrUrchin";
    static void Register();

    BossDrUrchin();

    float GetRadius() const { return m_radius; }
    void SetRadius(float value) { m_radius = value; }
    const std::string& GetWeakenMessage() const { return m_weakenMessage; }
    void SetWeakenMessage(const std::string& value) { m_weakenMessage = value; }
    const std::string& GetVulnerableMessage() const { return m_vulnerableMessage; }
    void SetVulnerableMessage(const std::string& value) { m_vulnerableMessage = value; }

private:
    float m_radius;
    std::string m_weakenMessage;
    std::string m_vulnerableMessage;
};
