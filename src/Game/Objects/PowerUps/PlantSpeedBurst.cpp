/*
 * Registers PlantSpeedBurst as a placeable class; Plant supplies its behaviour.
 */
#include "src/Game/Objects/PowerUps/PlantSpeedBurst.h"

#include "src/Common/PlaceableClasses.h"

QEL_REGISTER_CLASS(PlantSpeedBurst);
PELAMIRA_PLACEABLE_CLASS(PlantSpeedBurst, 500);
