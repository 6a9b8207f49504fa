#include "src/Game/Objects/PowerUps/FruitPyraBlast.h"

QEL_REGISTER_CLASS(FruitPyraBlast);
