#include "Editor/Common/Catcher.h"

void Catcher::Register()
{
    CatcherKeys::Declare<Catcher>();
}

Catcher::Catcher()
    : RTTIClass("Catcher", 0.24f, 0.33f), m_maxFriends(CatcherKeys::MaxFriends)
{
}

QEL_REGISTER_CLASS(Catcher);
