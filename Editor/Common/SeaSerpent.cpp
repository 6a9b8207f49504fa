#include "Editor/Common/SeaSerpent.h"

void SeaSerpent::Register()
{
    SeaSerpentKeys::Declare<SeaSerpent>();
}

SeaSerpent::SeaSerpent()
    : RTTIClass(0.5f), m_rotation(SeaSerpentKeys::Rotation),
      m_partsCount(static_cast<float>(SeaSerpentKeys::PartsCount))
{
}

QEL_REGISTER_CLASS(SeaSerpent);
