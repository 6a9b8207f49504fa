#include "Editor/Common/BossSwimmer.h"

void BossSwimmer::Register()
{
    BossSwimmerKeys::Declare<BossSwimmer>();
}

BossSwimmer::BossSwimmer()
    : m_pathVertex(BossSwimmerKeys::PathVertex)
{
    UsePlaceholderVisual();
}

QEL_REGISTER_CLASS(BossSwimmer);
