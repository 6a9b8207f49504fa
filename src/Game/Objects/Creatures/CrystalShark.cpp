/*
 * Registers CrystalShark as a class and as placeable; CrystalSharkBase supplies its behaviour.
 */
#include "src/Game/Objects/Creatures/CrystalShark.h"

#include "src/Common/PlaceableClasses.h"

QEL_REGISTER_CLASS(CrystalShark);
PELAMIRA_PLACEABLE_CLASS(CrystalShark, 140);
