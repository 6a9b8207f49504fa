#include "Editor/Common/Hive.h"

void Hive::Register()
{
    HiveKeys::Declare<Hive>();
}

Hive::Hive()
    : RTTIClass(0.47f), m_health(HiveKeys::Health), m_reloadTime(HiveKeys::ReloadTime),
      m_spawnDescription(HiveKeys::SpawnDescription)
{
}

QEL_REGISTER_CLASS(Hive);
