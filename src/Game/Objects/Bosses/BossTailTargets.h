#pragma once
// The bosses that are no creatures but that the train's tail attack must reach (the urchin, the
// turtle squad) are in the level's tail-attack list while their fight runs: from its start, and
// whenever they come into a level (a restored checkpoint) with their fight under way.

#include "src/Game/Level.h"
#include "src/Game/TailAttackedObject.h"

class BossTailTargets {
public:
    // The fight starts now.
    void Enter(Level& level, TailAttackedObject& boss)
    {
        if (!m_in) {
            level.GetTailAttackTargets().Add(&boss);
            m_in = true;
        }
    }
    // From the boss's AddedToLevel and RemovedFromLevel, with whether its fight has started.
    void AddedToLevel(Level& level, TailAttackedObject& boss, bool fighting)
    {
        if (fighting)
            Enter(level, boss);
    }
    void RemovedFromLevel(Level& level, TailAttackedObject& boss)
    {
        if (m_in) {
            level.GetTailAttackTargets().Remove(&boss);
            m_in = false;
        }
    }
    bool IsIn() const { return m_in; }

private:
    bool m_in = false;
};
