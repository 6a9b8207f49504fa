/*
 * Builds the bubble at radius 0.37 against reference 0.75, a scale ratio near 0.49.
 */
#include "Editor/Common/Bubble.h"

#include "Editor/Common/PropertyRows.h"

void Bubble::Register()
{
    PropertyRows::Declare<Bubble, BubbleKeys>();
}

Bubble::Bubble()
    : RTTIClass("Bubble", 0.75f, 0.37f), m_maxFriends(BubbleKeys::MaxFriends)
{
}

QEL_REGISTER_CLASS(Bubble);
