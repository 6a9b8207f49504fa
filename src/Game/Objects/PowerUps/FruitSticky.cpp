/*
 * Registers FruitSticky as a placeable class; Fruit supplies its behaviour.
 */
#include "src/Game/Objects/PowerUps/FruitSticky.h"

#include "src/Common/PlaceableClasses.h"

QEL_REGISTER_CLASS(FruitSticky);
PELAMIRA_PLACEABLE_CLASS(FruitSticky, 590);
