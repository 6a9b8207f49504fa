/*
 * Builds the catcher at radius 0.33 against reference 0.24, a scale ratio of 1.375.
 */
#include "Editor/Common/Catcher.h"

#include "Editor/Common/PropertyRows.h"

void Catcher::Register()
{
    PropertyRows::Declare<Catcher, CatcherKeys>();
}

Catcher::Catcher()
    : RTTIClass("Catcher", 0.24f, 0.33f), m_maxFriends(CatcherKeys::MaxFriends)
{
}

QEL_REGISTER_CLASS(Catcher);
