/*
 * Puts a blocker on the level's list after the base class has entered the level, and takes it off
 * before the base class leaves.
 */
#include "src/Game/Blocker.h"

#include "src/Game/Level.h"
#include "src/Game/StateIo.h"

void Blocker::Fields(StateIo& io)
{
    io.Field(m_blocking);
}

void Blocker::AddedToLevel(Level* level)
{
    GameObject::AddedToLevel(level);
    if (m_blocking)
        level->GetBlockers().Add(this);
}

void Blocker::RemovedFromLevel(Level* level)
{
    if (m_blocking)
        level->GetBlockers().Remove(this);
    GameObject::RemovedFromLevel(level);
}

QEL_REGISTER_CLASS(Blocker);
