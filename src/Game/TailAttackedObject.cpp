#include "src/Game/TailAttackedObject.h"

#include "src/Common/ObjectKeys/TailAttackedObjectKeys.h"
#include "src/Game/StateReader.h"
#include "src/Game/StateWriter.h"

#include "QelEngine/Common/PropertyInfo.h"

void TailAttackedObject::Register()
{
    TailAttackedObjectKeys::Declare<TailAttackedObject>();
}

void TailAttackedObject::SaveFields(StateWriter& writer)
{
    writer.WriteFloat(m_radius);
}

void TailAttackedObject::LoadFields(StateReader& reader)
{
    reader.ReadFloat(m_radius);
}

QEL_REGISTER_CLASS(TailAttackedObject);
