#include "Editor/Common/DragonFish.h"

void DragonFish::Register()
{
    DragonFishKeys::Declare<DragonFish>();
}

DragonFish::DragonFish()
    : RTTIClass(0.6f), m_maxFriends(DragonFishKeys::MaxFriends), m_pathVertex(DragonFishKeys::PathVertex)
{
}

QEL_REGISTER_CLASS(DragonFish);
