#include "Editor/Common/BossScout.h"

void BossScout::Register()
{
    BossScoutKeys::Declare<BossScout>();
}

BossScout::BossScout()
    : m_final(BossScoutKeys::Final)
{
    UsePlaceholderVisual();
}

QEL_REGISTER_CLASS(BossScout);
