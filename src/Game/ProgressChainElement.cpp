/*
 * Declares the chain element's keys and hands its order, the one field it adds, to the given
 * StateIo.
 */
#include "src/Game/ProgressChainElement.h"

#include "src/Common/ObjectKeys/ProgressChainElementKeys.h"
#include "src/Game/StateIo.h"

#include "QelEngine/Common/PropertyInfo.h"

void ProgressChainElement::Register()
{
    ProgressChainElementKeys::Declare<ProgressChainElement>();
}

void ProgressChainElement::Fields(StateIo& io)
{
    io.Field(m_order);
}

QEL_REGISTER_CLASS(ProgressChainElement);
