#include "Editor/Common/LostLure.h"

void LostLure::Register()
{
    LostLureKeys::Declare<LostLure>();
}

LostLure::LostLure()
    : m_scale(LostLureKeys::Scale)
{
    UsePlaceholderVisual();
}

QEL_REGISTER_CLASS(LostLure);
