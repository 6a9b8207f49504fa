#include "Editor/Common/AreaTrigger.h"

void AreaTrigger::Register()
{
    AreaTriggerKeys::Declare<AreaTrigger>();
}

AreaTrigger::AreaTrigger()
    : m_enabled(AreaTriggerKeys::Enabled), m_size(AreaTriggerKeys::Size),
      m_secretAreaScore(AreaTriggerKeys::SecretAreaScore)
{
    UsePlaceholderVisual();
}

QEL_REGISTER_CLASS(AreaTrigger);
