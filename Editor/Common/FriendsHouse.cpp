#include "Editor/Common/FriendsHouse.h"

void FriendsHouse::Register()
{
    FriendsHouseKeys::Declare<FriendsHouse>();
}

FriendsHouse::FriendsHouse()
    : m_count(FriendsHouseKeys::Count), m_takeAllFriends(FriendsHouseKeys::TakeAllFriends),
      m_bubbleWallName(FriendsHouseKeys::BubbleWallName)
{
    SetSaveOnTrigger(true);
    UsePlaceholderVisual();
}

QEL_REGISTER_CLASS(FriendsHouse);
