#include "src/Game/ProgressChainElement.h"

#include "src/Game/StateIo.h"

#include "QelEngine/Common/PropertyInfo.h"

void ProgressChainElement::Register()
{
    Qel::AddProperty<ProgressChainElement, int>("Order", &ProgressChainElement::GetOrder, &ProgressChainElement::SetOrder);
}

void ProgressChainElement::Fields(StateIo& io)
{
    io.Field(m_order);
}

QEL_REGISTER_CLASS(ProgressChainElement);
