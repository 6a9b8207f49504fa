/*
 * Sets up the friends' house: its rows in the property pane, its starting values and its actor.
 */
#include "Editor/Common/FriendsHouse.h"

#include "Editor/Common/ObjectVisuals.h"
#include "Editor/Common/PropertyRows.h"

#include "QelEngine/Common/Graphic.h"

void FriendsHouse::Register()
{
    FriendsHouseKeys::Declare<FriendsHouse>();
    // Its own rows come before the chain's "Order".
    PropertyRows::For<FriendsHouse>().AddBefore("Order", FriendsHouseKeys::Rows).Show("Action");
}

FriendsHouse::FriendsHouse()
    : m_count(FriendsHouseKeys::Count), m_takeAllFriends(FriendsHouseKeys::TakeAllFriends),
      m_bubbleWallName(FriendsHouseKeys::BubbleWallName)
{
    // The GameObject constructor has already set this from its own key; a friends' house starts
    // with it on instead.
    SetSaveOnTrigger(true);
    UseSceneActor(ObjectVisuals::Items, "FriendsHouse");
}

QEL_REGISTER_CLASS(FriendsHouse);
