#include "src/Game/Objects/PowerUps/PlantSuperGlow.h"

QEL_REGISTER_CLASS(PlantSuperGlow);
