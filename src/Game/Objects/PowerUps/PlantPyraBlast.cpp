/*
 * Registers PlantPyraBlast as a placeable class; Plant supplies its behaviour.
 */
#include "src/Game/Objects/PowerUps/PlantPyraBlast.h"

#include "src/Common/PlaceableClasses.h"

QEL_REGISTER_CLASS(PlantPyraBlast);
PELAMIRA_PLACEABLE_CLASS(PlantPyraBlast, 520);
