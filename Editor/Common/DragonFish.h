/*
 * Adds an integer and a string value to the creature. Both are stored and handed back as given,
 * and nothing in this class acts on them.
 */
#pragma once
// The dragon fish, which follows a path.

#include "Editor/Common/Creature.h"
#include "src/Common/ObjectKeys/DragonFishKeys.h"

class DragonFish : public Qel::RTTIClass<DragonFish, Creature> {
public:
    static constexpr std::string_view ClassName = "DragonFish";
    static void Register();

    DragonFish();

    int GetMaxFriends() const { return m_maxFriends; }
    void SetMaxFriends(int value) { m_maxFriends = value; }
    const std::string& GetPathVertex() const { return m_pathVertex; }
    void SetPathVertex(const std::string& value) { m_pathVertex = value; }

private:
    // Has no initializer here; the constructor sets it.
    int m_maxFriends;
    std::string m_pathVertex;
};
