/*
 * Declares the class's keys at registration and passes its radius through StateIo, so saving and
 * loading share one field.
 */
#include "src/Game/TailAttackedObject.h"

#include "src/Common/ObjectKeys/TailAttackedObjectKeys.h"
#include "src/Game/StateIo.h"

#include "QelEngine/Common/PropertyInfo.h"

void TailAttackedObject::Register()
{
    TailAttackedObjectKeys::Declare<TailAttackedObject>();
}

void TailAttackedObject::Fields(StateIo& io)
{
    io.Field(m_radius);
}

QEL_REGISTER_CLASS(TailAttackedObject);
