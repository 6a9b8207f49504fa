#pragma once
// The start of a program on the engine: from its entry point until it has shown itself (the game
// its first frame, the editor its frame). A failure to get memory or a thread while it starts ends
// the program in one line that says so, with the limits it runs under, and exit code 1: whatever
// the start-up check of those limits foresaw (Win32MemoryLimits.h), a start never ends in a panic
// about memory, a bare exception or a storm of messages. After the start such failures end the
// program as they always did.

#include <exception>

namespace Qel::Win32 {

class ProgramStart {
public:
    // The entry point, first thing. A program without it (a test program) never starts so.
    static void Begin();
    // The program has shown itself.
    static void End();
    static bool IsOn();

    // While the program starts, ends it in the one line; `what` is what failed, in its own words
    // ("Failed to create thread"). Returns otherwise.
    static void EndIfStarting(const char* what);
    // The same for an exception that says memory or a thread could not be had: a std::bad_alloc,
    // or a std::system_error of EAGAIN or ENOMEM (the system refused a thread, or its stack). Any
    // other exception returns.
    static void EndIfStarting(const std::exception& error);
    static void EndIfStarting(const std::exception_ptr& error);

    // The memory system could not reserve its address space or make its heaps, at the process's
    // first allocation: a limit below what the program needs says so (Win32MemoryLimits.h), else
    // the program ends in the one line. Allocates nothing from the engine's heaps.
    [[noreturn]] static void EndWithoutMemorySystem(const char* what);

    // Ends the program in the one line: "Not enough memory: The program could not get the memory
    // or the threads it needs to start (WHAT)", with the data size and address space limits the
    // process runs under, when it has them. Allocates nothing from the engine's heaps. When two
    // threads fail at once, the first one tells.
    [[noreturn]] static void EndForWantOfMemory(const char* what);
};

} // namespace Qel::Win32
