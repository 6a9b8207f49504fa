/*
 * Counts a frame's time before the base actor updates with it.
 */
#include "src/Game/Objects/Creatures/ActorTimer.h"

void ActorTimer::Update(int32_t timeMs)
{
    m_elapsed += timeMs;
    Qel::Actor::Update(timeMs);
}

QEL_REGISTER_CLASS(ActorTimer);
