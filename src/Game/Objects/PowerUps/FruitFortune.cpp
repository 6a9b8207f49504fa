#include "src/Game/Objects/PowerUps/FruitFortune.h"

QEL_REGISTER_CLASS(FruitFortune);
