#include "src/Game/Objects/Creatures/CrystalShark.h"

QEL_REGISTER_CLASS(CrystalShark);
