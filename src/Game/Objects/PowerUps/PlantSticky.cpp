/*
 * Registers PlantSticky as a placeable class; Plant supplies its behaviour.
 */
#include "src/Game/Objects/PowerUps/PlantSticky.h"

#include "src/Common/PlaceableClasses.h"

QEL_REGISTER_CLASS(PlantSticky);
PELAMIRA_PLACEABLE_CLASS(PlantSticky, 540);
