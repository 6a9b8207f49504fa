#include "src/Game/Objects/PowerUps/FruitSuperGlow.h"

QEL_REGISTER_CLASS(FruitSuperGlow);
