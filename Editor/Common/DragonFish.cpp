/*
 * Declares the dragon fish's property rows and starts its two values from their keys.
 */
#include "Editor/Common/DragonFish.h"

#include "Editor/Common/PropertyRows.h"

void DragonFish::Register()
{
    PropertyRows::Declare<DragonFish, DragonFishKeys>();
}

DragonFish::DragonFish()
    : RTTIClass("DragonFish", 0.82f, 0.6f, nullptr, "Normal"), m_maxFriends(DragonFishKeys::MaxFriends), m_pathVertex(DragonFishKeys::PathVertex)
{
}

QEL_REGISTER_CLASS(DragonFish);
