#pragma once
// A list of classes that data files create by name, for a library that its programs do not link
// whole: naming a class's information keeps the class in the program (the linker leaves out an
// object file of a static library that nothing refers to, and a class in it would never
// register). The game's libraries need none: every program links them whole (src/CMakeLists.txt).

#include "QelEngine/Common/ClassInfo.h"

#include <span>

using ClassTable = std::span<const Qel::ClassInfo* const>;
