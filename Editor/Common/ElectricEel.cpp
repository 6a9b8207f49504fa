#include "Editor/Common/ElectricEel.h"

void ElectricEel::Register()
{
    ElectricEelKeys::Declare<ElectricEel>();
}

ElectricEel::ElectricEel()
    : m_rotation(ElectricEelKeys::Rotation), m_scale(ElectricEelKeys::Scale), m_speed(ElectricEelKeys::Speed)
{
    UsePlaceholderVisual();
}

QEL_REGISTER_CLASS(ElectricEel);
