#pragma once
// The engine's classes that the game's and the editor's data files name.

#include "src/Common/ClassTable.h"

ClassTable EngineClasses();
