#include "Editor/Common/Bubble.h"

void Bubble::Register()
{
    BubbleKeys::Declare<Bubble>();
}

Bubble::Bubble()
    : RTTIClass("Bubble", 0.75f, 0.37f), m_maxFriends(BubbleKeys::MaxFriends)
{
}

QEL_REGISTER_CLASS(Bubble);
