/*
 * Adds a whole-number friend limit to a Creature, which supplies the radius, speed and
 * instant-kill flag; the setter accepts any int.
 */
#pragma once
// The bubble creature.

#include "Editor/Common/Creature.h"
#include "src/Common/ObjectKeys/BubbleKeys.h"

class Bubble : public Qel::RTTIClass<Bubble, Creature> {
public:
    static constexpr std::string_view ClassName = "Bubble";
    static void Register();

    Bubble();

    int GetMaxFriends() const { return m_maxFriends; }
    void SetMaxFriends(int value) { m_maxFriends = value; }

private:
    int m_maxFriends;
};
