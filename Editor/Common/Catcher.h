/*
 * Adds a whole-number friend limit to a Creature; the limit is stored unchecked, while the
 * inherited radius setter also rescales the visual.
 */
#pragma once
// The catcher, a creature that takes friends away.

#include "Editor/Common/Creature.h"
#include "src/Common/ObjectKeys/CatcherKeys.h"

class Catcher : public Qel::RTTIClass<Catcher, Creature> {
public:
    static constexpr std::string_view ClassName = "Catcher";
    static void Register();

    Catcher();

    int GetMaxFriends() const { return m_maxFriends; }
    void SetMaxFriends(int value) { m_maxFriends = value; }

private:
    int m_maxFriends;
};
