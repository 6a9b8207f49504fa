#include "Editor/Common/SeaHog.h"

void SeaHog::Register()
{
    SeaHogKeys::Declare<SeaHog>();
}

SeaHog::SeaHog()
    : RTTIClass(0.35f), m_rotation(SeaHogKeys::Rotation), m_attackDistance(SeaHogKeys::AttackDistance),
      m_attackVelocity(SeaHogKeys::AttackVelocity), m_returnVelocity(SeaHogKeys::ReturnVelocity)
{
}

QEL_REGISTER_CLASS(SeaHog);
