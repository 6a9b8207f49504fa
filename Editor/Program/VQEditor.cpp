// The level editor program. The engine's entry point (the QelMain library) owns the C++ main: it
// brings the engine up and calls GameMain, which hands the program to the toolkit and its
// application (Editor/Shell/Application.h). The editor reads no options of its own.

#include "Editor/Shell/Application.h"

#include <wx/init.h>

wxIMPLEMENT_APP_NO_MAIN(Application);

int GameMain(int argc, char** argv)
{
    return wxEntry(argc, argv);
}

namespace {

// The entry point calls GameMain by name; naming it here keeps it in the program as well.
[[maybe_unused]] int (*const g_gameMain)(int, char**) = &GameMain;

} // namespace
