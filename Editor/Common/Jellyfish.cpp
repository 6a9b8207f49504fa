#include "Editor/Common/Jellyfish.h"

void Jellyfish::Register()
{
    JellyfishKeys::Declare<Jellyfish>();
}

Jellyfish::Jellyfish()
    : m_scale(JellyfishKeys::Scale), m_upSpeed(JellyfishKeys::UpSpeed), m_downSpeed(JellyfishKeys::DownSpeed),
      m_distance(JellyfishKeys::Distance), m_animationSpeed(JellyfishKeys::AnimationSpeed),
      m_initialDelay(JellyfishKeys::InitialDelay)
{
    UsePlaceholderVisual();
}

QEL_REGISTER_CLASS(Jellyfish);
