#pragma once
// The program's start above the C++ runtime: the engine brings itself up, runs the game's main
// inside the crash handlers, and leaves the tear-down to the runtime's exit sequence.

namespace Qel::Win32 {

// The game's main function: the runtime's argument count and vector, the exit code.
using GameMainFunction = int (*)(int argc, char** argv);

// Begins the program's start (Win32ProgramStart.h). Ends the program at once, saying what is
// short, when its data size limit (ulimit -d) or its address space limit (ulimit -v) is below what
// it needs (Win32MemoryLimits.h). Then creates the default heap "Common", the engine singletons in
// their order (file system, bundle system, profile store, settings variables, texture manager,
// sound system), installs the error box, registers the main thread with a timer period of 8 ms,
// then runs gameMain. An exception or a crash that escapes it shows "Unhandled exception" and ends
// the process with code 1 (an exception that says memory or a thread could not be had, while the
// program starts, "Not enough memory"); otherwise the application's quit flag is set and
// gameMain's result returned.
int RunProgram(int argc, char** argv, GameMainFunction gameMain);

// The fatal-error callback: a message box with the caption as its title. User value unused.
void ShowErrorBox(const char* caption, const char* text, int userValue);

// True on the thread that ran RunProgram (before it ran: false).
bool IsMainThread();

// The text of the crash box for anything that is not a std::exception: "Unknown exception has
// occurred.", followed by the call stack of the Lua main state when one is registered.
const char* UnknownExceptionText();

} // namespace Qel::Win32
