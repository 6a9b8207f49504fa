#include "Editor/Common/Hive.h"
#include "Editor/Common/ObjectVisuals.h"
#include "src/Common/PlaceableClasses.h"

void Hive::Register()
{
    HiveKeys::Declare<Hive>();
}

Hive::Hive()
    : RTTIClass("Hive", 0.47f, 0.47f, ObjectVisuals::Items), m_health(HiveKeys::Health), m_reloadTime(HiveKeys::ReloadTime),
      m_spawnDescription(HiveKeys::SpawnDescription)
{
}

QEL_REGISTER_CLASS(Hive);
PELAMIRA_PLACEABLE_CLASS(Hive, 440);
