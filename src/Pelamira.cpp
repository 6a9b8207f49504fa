// The game program. The engine's entry point (the QelMain library) owns the C++ main: it brings
// the engine up and calls GameMain (src/Game/GameStartup.cpp).

#include "src/Common/ClassTable.h"
#include "src/Common/CommonClasses.h"
#include "src/Game/GameClasses.h"
#include "src/Game/GameStartup.h"
#include "src/Game/Objects/ObjectClasses.h"
#include "src/Game/Screens/ScreenClasses.h"

namespace {

// Data files create objects by class name. Naming every folder's class table keeps all of their
// classes in the program: the linker leaves out whatever nothing in a static library refers to,
// and a class left out never registers.
[[maybe_unused]] const ClassTable g_classTables[] = {CommonClasses(), GameClasses(), ObjectClasses(), ScreenClasses()};

// The entry point calls GameMain by name; naming it here keeps it in the program as well.
[[maybe_unused]] int (*const g_gameMain)(int, char**) = &GameMain;

} // namespace
