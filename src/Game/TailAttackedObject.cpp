#include "src/Game/TailAttackedObject.h"

#include "src/Game/StateIo.h"

#include "QelEngine/Common/PropertyInfo.h"

void TailAttackedObject::Register()
{
    Qel::AddProperty<TailAttackedObject, float>("Radius", &TailAttackedObject::GetRadius,
                                                &TailAttackedObject::SetRadius);
}

void TailAttackedObject::Fields(StateIo& io)
{
    io.Field(m_radius);
}

QEL_REGISTER_CLASS(TailAttackedObject);
