#include "src/Game/DefaultBoxBlocker.h"

#include "src/Game/StateReader.h"
#include "src/Game/StateWriter.h"

void DefaultBoxBlocker::SaveFields(StateWriter& writer)
{
    writer.WriteVector2(m_cornerA);
    writer.WriteVector2(m_cornerB);
}

void DefaultBoxBlocker::LoadFields(StateReader& reader)
{
    reader.ReadVector2(m_cornerA);
    reader.ReadVector2(m_cornerB);
}

bool DefaultBoxBlocker::GetBox(Qel::Aabb2& box) const
{
    box.Set(GetPosition() + m_cornerA, GetPosition() + m_cornerB);
    return true;
}

QEL_REGISTER_CLASS(DefaultBoxBlocker);
