#include "src/Game/Objects/Props/Landmark.h"

QEL_REGISTER_CLASS(Landmark);
