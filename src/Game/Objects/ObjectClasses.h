#pragma once
// The placeable objects: props, power-ups, creatures and bosses.

#include "src/Common/ClassTable.h"

ClassTable ObjectClasses();
