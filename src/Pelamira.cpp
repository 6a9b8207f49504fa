// The game program. The engine's entry point (the QelMain library) owns the C++ main: it brings
// the engine up and calls GameMain (src/Game/GameStartup.cpp). The game's classes are in the
// program because it links the game's libraries whole (src/CMakeLists.txt).

#include "src/Game/GameStartup.h"

namespace {

// The entry point calls GameMain by name; naming it here keeps it in the program as well.
[[maybe_unused]] int (*const g_gameMain)(int, char**) = &GameMain;

} // namespace
