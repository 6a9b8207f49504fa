#include "src/Game/Blocker.h"

#include "src/Game/Level.h"
#include "src/Game/StateReader.h"
#include "src/Game/StateWriter.h"

void Blocker::SaveFields(StateWriter& writer)
{
    writer.WriteBool(m_blocking);
}

void Blocker::LoadFields(StateReader& reader)
{
    reader.ReadBool(m_blocking);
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
