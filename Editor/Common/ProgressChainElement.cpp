#include "Editor/Common/ProgressChainElement.h"

#include "src/Common/ObjectKeys/ProgressChainElementKeys.h"

void ProgressChainElement::Register()
{
    ProgressChainElementKeys::Declare<ProgressChainElement>();
}

ProgressChainElement::ProgressChainElement() : m_order(ProgressChainElementKeys::Order) {}

QEL_REGISTER_CLASS(ProgressChainElement);
