#include "src/Game/Objects/Creatures/CrystalShark2.h"

QEL_REGISTER_CLASS(CrystalShark2);
