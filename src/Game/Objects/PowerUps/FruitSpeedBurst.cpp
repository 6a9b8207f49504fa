/*
 * Registers FruitSpeedBurst as a placeable class; Fruit supplies its behaviour.
 */
#include "src/Game/Objects/PowerUps/FruitSpeedBurst.h"

#include "src/Common/PlaceableClasses.h"

QEL_REGISTER_CLASS(FruitSpeedBurst);
PELAMIRA_PLACEABLE_CLASS(FruitSpeedBurst, 550);
