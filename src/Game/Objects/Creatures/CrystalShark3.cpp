#include "src/Game/Objects/Creatures/CrystalShark3.h"

QEL_REGISTER_CLASS(CrystalShark3);
