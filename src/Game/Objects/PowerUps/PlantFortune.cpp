/*
 * Registers PlantFortune as a placeable class; Plant supplies its behaviour.
 */
#include "src/Game/Objects/PowerUps/PlantFortune.h"

#include "src/Common/PlaceableClasses.h"

QEL_REGISTER_CLASS(PlantFortune);
PELAMIRA_PLACEABLE_CLASS(PlantFortune, 530);
