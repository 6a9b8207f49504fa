#include "Editor/Common/Tentacle.h"

void Tentacle::Register()
{
    TentacleKeys::Declare<Tentacle>();
}

Tentacle::Tentacle()
    : m_scale(TentacleKeys::Scale), m_rotation(TentacleKeys::Rotation), m_amplitude(TentacleKeys::Amplitude)
{
    UsePlaceholderVisual();
}

QEL_REGISTER_CLASS(Tentacle);
