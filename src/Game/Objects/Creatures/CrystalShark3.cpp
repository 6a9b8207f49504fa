/*
 * Registers CrystalShark3 as a class and as placeable; CrystalSharkBase supplies its behaviour.
 */
#include "src/Game/Objects/Creatures/CrystalShark3.h"

#include "src/Common/PlaceableClasses.h"

QEL_REGISTER_CLASS(CrystalShark3);
PELAMIRA_PLACEABLE_CLASS(CrystalShark3, 160);
