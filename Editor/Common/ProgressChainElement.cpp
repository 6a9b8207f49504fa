/*
 * Declares the rows of the chain links from their key set and starts a link's order from that
 * set's Order.
 */
#include "Editor/Common/ProgressChainElement.h"

#include "Editor/Common/PropertyRows.h"

#include "src/Common/ObjectKeys/ProgressChainElementKeys.h"

void ProgressChainElement::Register()
{
    PropertyRows::Declare<ProgressChainElement, ProgressChainElementKeys>();
}

ProgressChainElement::ProgressChainElement() : m_order(ProgressChainElementKeys::Order) {}

QEL_REGISTER_CLASS(ProgressChainElement);
