#include "src/Game/Objects/PowerUps/PlantSpeedBurst.h"

QEL_REGISTER_CLASS(PlantSpeedBurst);
