#pragma once
// The classes of the game's core: game objects' bases, creatures' base, bullets, avatar, helpers.

#include "src/Common/ClassTable.h"

ClassTable GameClasses();
