/*
 * Registers FruitPyraBlast as a placeable class; Fruit supplies its behaviour.
 */
#include "src/Game/Objects/PowerUps/FruitPyraBlast.h"

#include "src/Common/PlaceableClasses.h"

QEL_REGISTER_CLASS(FruitPyraBlast);
PELAMIRA_PLACEABLE_CLASS(FruitPyraBlast, 570);
