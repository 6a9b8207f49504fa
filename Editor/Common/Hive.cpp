#include "Editor/Common/Hive.h"

#include "Editor/Common/ObjectVisuals.h"
#include "Editor/Common/PropertyRows.h"

void Hive::Register()
{
    PropertyRows::Declare<Hive, HiveKeys>();
    // It has no use for the creatures' speed: the key stays in its files, the pane does not show it.
    PropertyRows::For<Hive>().Hide("Speed");
}

Hive::Hive()
    : RTTIClass("Hive", 0.47f, 0.47f, ObjectVisuals::Items), m_health(HiveKeys::Health), m_reloadTime(HiveKeys::ReloadTime),
      m_spawnDescription(HiveKeys::SpawnDescription)
{
}

QEL_REGISTER_CLASS(Hive);
