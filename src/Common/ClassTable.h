#pragma once
// A folder's list of the classes that data files create by name.
//
// Every registered class of the game is listed in its folder's table (CommonClasses, GameClasses,
// ObjectClasses, ScreenClasses), and the game program names every table. Naming a class's
// information keeps the class in the program: the linker leaves out an object file of a static
// library that nothing refers to, and a class in it would never register. The engine's classes
// need no table: every program links the whole engine library (QelEngine/CMakeLists.txt).

#include "QelEngine/Common/ClassInfo.h"

#include <span>

using ClassTable = std::span<const Qel::ClassInfo* const>;
