/*
 * Registers the landmark class and makes it placeable in levels.
 */
#include "src/Game/Objects/Props/Landmark.h"

#include "src/Common/PlaceableClasses.h"

QEL_REGISTER_CLASS(Landmark);
PELAMIRA_PLACEABLE_CLASS(Landmark, 480);
