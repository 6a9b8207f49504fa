#pragma once
// The classes of the game code that the editor shares (layers, level graphics, scene utilities).

#include "src/Common/ClassTable.h"

ClassTable CommonClasses();
