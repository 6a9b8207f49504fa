#include "Editor/Common/ToxicJunk.h"

void ToxicJunk::Register()
{
    ToxicJunkKeys::Declare<ToxicJunk>();
}

ToxicJunk::ToxicJunk()
    : m_rotation(ToxicJunkKeys::Rotation), m_scale(ToxicJunkKeys::Scale), m_visualKind(ToxicJunkKeys::Visual)
{
    UsePlaceholderVisual();
}

QEL_REGISTER_CLASS(ToxicJunk);
