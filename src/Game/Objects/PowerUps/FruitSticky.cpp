#include "src/Game/Objects/PowerUps/FruitSticky.h"

QEL_REGISTER_CLASS(FruitSticky);
