/*
 * Carries one flag on top of GameObject; setting it changes the stored value only and leaves the
 * visual as it is.
 */
#pragma once
// The scout's boss.

#include "Editor/Common/GameObject.h"
#include "src/Common/ObjectKeys/BossScoutKeys.h"

class BossScout : public Qel::RTTIClass<BossScout, GameObject> {
public:
    static constexpr std::string_view ClassName = "BossScout";
    static void Register();

    BossScout();

    bool GetFinal() const { return m_final; }
    void SetFinal(bool value) { m_final = value; }

private:
    bool m_final;
};
