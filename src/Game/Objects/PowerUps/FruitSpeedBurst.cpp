#include "src/Game/Objects/PowerUps/FruitSpeedBurst.h"

QEL_REGISTER_CLASS(FruitSpeedBurst);
