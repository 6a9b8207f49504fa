/*
 * Registers FruitSuperGlow as a placeable class; Fruit supplies its behaviour.
 */
#include "src/Game/Objects/PowerUps/FruitSuperGlow.h"

#include "src/Common/PlaceableClasses.h"

QEL_REGISTER_CLASS(FruitSuperGlow);
PELAMIRA_PLACEABLE_CLASS(FruitSuperGlow, 560);
