/*
 * Adds a count, a flag and a name to a link of the progress chain. The class only keeps these
 * values for editing; it takes in no friends itself.
 */
#pragma once
// The friends' house, a link of the progress chain that takes in friends.

#include "Editor/Common/ProgressChainElement.h"
#include "src/Common/ObjectKeys/FriendsHouseKeys.h"

class FriendsHouse : public Qel::RTTIClass<FriendsHouse, ProgressChainElement> {
public:
    static constexpr std::string_view ClassName = "FriendsHouse";
    static void Register();

    FriendsHouse();

    int GetCount() const { return m_count; }
    void SetCount(int value) { m_count = value; }
    bool GetTakeAllFriends() const { return m_takeAllFriends; }
    void SetTakeAllFriends(bool value) { m_takeAllFriends = value; }
    const std::string& GetBubbleWallName() const { return m_bubbleWallName; }
    // Any text is accepted, the empty one included; no object of that name is looked up here.
    void SetBubbleWallName(const std::string& value) { m_bubbleWallName = value; }

private:
    int m_count;
    bool m_takeAllFriends;
    std::string m_bubbleWallName;
};
