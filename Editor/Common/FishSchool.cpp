#include "Editor/Common/FishSchool.h"

void FishSchool::Register()
{
    FishSchoolKeys::Declare<FishSchool>();
}

FishSchool::FishSchool()
    : m_count(FishSchoolKeys::Count), m_visualKind(FishSchoolKeys::Visual)
{
    UsePlaceholderVisual();
}

QEL_REGISTER_CLASS(FishSchool);
