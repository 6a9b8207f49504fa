#include "src/Game/Objects/PowerUps/PlantSticky.h"

QEL_REGISTER_CLASS(PlantSticky);
