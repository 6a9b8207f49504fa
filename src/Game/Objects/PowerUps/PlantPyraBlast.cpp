#include "src/Game/Objects/PowerUps/PlantPyraBlast.h"

QEL_REGISTER_CLASS(PlantPyraBlast);
