/*
 * Registers CrystalShark2 as a class and as placeable; CrystalSharkBase supplies its behaviour.
 */
#include "src/Game/Objects/Creatures/CrystalShark2.h"

#include "src/Common/PlaceableClasses.h"

QEL_REGISTER_CLASS(CrystalShark2);
PELAMIRA_PLACEABLE_CLASS(CrystalShark2, 150);
