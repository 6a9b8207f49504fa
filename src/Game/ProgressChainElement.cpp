#include "src/Game/ProgressChainElement.h"

#include "src/Common/ObjectKeys/ProgressChainElementKeys.h"
#include "src/Game/StateReader.h"
#include "src/Game/StateWriter.h"

#include "QelEngine/Common/PropertyInfo.h"

void ProgressChainElement::Register()
{
    ProgressChainElementKeys::Declare<ProgressChainElement>();
}

void ProgressChainElement::SaveFields(StateWriter& writer)
{
    writer.WriteInt(m_order);
}

void ProgressChainElement::LoadFields(StateReader& reader)
{
    reader.ReadInt(m_order);
}

QEL_REGISTER_CLASS(ProgressChainElement);
