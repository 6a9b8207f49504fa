#include "Editor/Common/Bubble.h"

#include "src/Common/PlaceableClasses.h"

void Bubble::Register()
{
    BubbleKeys::Declare<Bubble>();
}

Bubble::Bubble()
    : RTTIClass("Bubble", 0.75f, 0.37f), m_maxFriends(BubbleKeys::MaxFriends)
{
}

QEL_REGISTER_CLASS(Bubble);
PELAMIRA_PLACEABLE_CLASS(Bubble, 170);
