/*
 * Registers PlantSuperGlow as a placeable class; Plant supplies its behaviour.
 */
#include "src/Game/Objects/PowerUps/PlantSuperGlow.h"

#include "src/Common/PlaceableClasses.h"

QEL_REGISTER_CLASS(PlantSuperGlow);
PELAMIRA_PLACEABLE_CLASS(PlantSuperGlow, 510);
