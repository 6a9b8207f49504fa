#include "src/Game/Objects/PowerUps/PlantFortune.h"

QEL_REGISTER_CLASS(PlantFortune);
