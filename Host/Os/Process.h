#pragma once
// Process-level services of the host: debugger output, the message box, leaving the process.

#include <cstddef>
#include <string>
#include <string_view>

namespace Host::Os {

// Writes text to the debugger output, which on this host is standard error (unbuffered).
void WriteDebugOutput(std::string_view text);

// True when a tracer (debugger) is attached to the process. Allocates nothing.
bool IsDebuggerAttached();

// Stops in the debugger when one is attached; does nothing otherwise. Allocates nothing.
void BreakIntoDebugger();

// Ends the process at once with the exit code; no exit-time destructors or handlers run.
[[noreturn]] void ExitNow(int code);

// Shows a modal message box with a caption and a text. Without a display the box becomes
// "caption: text" on standard error. Returns when the user closes it.
void ShowMessageBox(const std::string& caption, const std::string& text);
// The same for texts that must not be copied first (the crash path allocates nothing).
void ShowMessageBox(const char* caption, const char* text);

// The process's data size limit (ulimit -d, the soft limit) in bytes; 0 when there is none.
size_t DataSizeLimit();
// Bytes the process holds now of what that limit counts (its private writable memory, thread stacks
// and heaps included); 0 when the system cannot say.
size_t DataSizeInUse();
// The process's address space limit (ulimit -v, the soft limit) in bytes; 0 when there is none.
size_t AddressSpaceLimit();
// Bytes of address space the process holds now, all that limit counts: every mapping, reserved
// or not, the program's and its libraries' files and the threads' stacks with their guard pages;
// 0 when the system cannot say.
size_t AddressSpaceInUse();
// Bytes of stack a thread gets when its maker asks for no size (the threads of std::thread, of
// SDL and of the graphics driver): the stack size limit (ulimit -s) the process started with,
// whatever its size, as the C library takes it. Thread stacks are private writable memory: the
// data size limit counts each whole.
size_t DefaultThreadStack();

// True when a windowing display is reachable (X11 or Wayland).
bool HasDisplay();

// Absolute path of the running program's file.
std::string ProgramPath();
// The same into buffer, without allocating (for code that runs before the allocator is up);
// returns its length, 0 when it does not fit or cannot be read. No terminating zero is written.
size_t ProgramPath(char* buffer, size_t capacity);

} // namespace Host::Os
