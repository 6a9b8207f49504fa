#include "Editor/Common/Geyser.h"

void Geyser::Register()
{
    GeyserKeys::Declare<Geyser>();
}

Geyser::Geyser()
    : m_enabled(GeyserKeys::Enabled), m_direction(GeyserKeys::Direction), m_initialDelay(GeyserKeys::InitialDelay),
      m_idleTime(GeyserKeys::IdleTime), m_eruptionTime(GeyserKeys::EruptionTime)
{
    UsePlaceholderVisual();
}

QEL_REGISTER_CLASS(Geyser);
