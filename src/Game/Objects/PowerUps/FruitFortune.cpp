/*
 * Registers FruitFortune as a placeable class; Fruit supplies its behaviour.
 */
#include "src/Game/Objects/PowerUps/FruitFortune.h"

#include "src/Common/PlaceableClasses.h"

QEL_REGISTER_CLASS(FruitFortune);
PELAMIRA_PLACEABLE_CLASS(FruitFortune, 580);
