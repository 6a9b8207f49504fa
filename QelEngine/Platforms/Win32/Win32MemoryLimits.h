#pragma once
// What a program on the engine needs of the memory that the process's limits allow: its data size
// limit (ulimit -d) and its address space limit (ulimit -v). A limit below that ends the program
// before anything starts, in one line that says what is short. Started under it, the program
// would fail wherever the limit caught it: the memory system's reservation, its heaps' growth, a
// thread's stack, the graphics driver's libraries or blocks, with a message that says nothing of
// the limit, or with none when the driver waits for a thread it could not make.

#include <cstddef>

namespace Qel::Win32 {

class MemoryLimits {
public:
    // A program that takes memory of its own besides the engine, the graphics driver and their
    // threads says how much from its static initialisation, before its entry point checks the
    // limits (the editor, for its toolkit: its dialogs, their threads and the modules they load):
    //     const Qel::Win32::MemoryLimits::ProgramShare toolkitShare(size_t(48) << 20);
    class ProgramShare {
    public:
        explicit ProgramShare(size_t bytes);
    };

    // heapsHeld: the bytes of the heaps' reservation the process holds already (all of it once
    // the memory system is up, none when its reservation failed).
    explicit MemoryLimits(size_t heapsHeld);
    // The limits of the running program, whose memory system is up (or failed).
    static MemoryLimits OfThisProgram();

    // Ends the process with code 1, in one line ("Not enough memory: ...") that names the limit,
    // what the program needs and for what, when a limit is below that need. Returns otherwise.
    // Allocates nothing from the engine's heaps: the memory system's start calls it when its
    // reservation failed.
    void EndIfShort() const;

    // True when a limit leaves less room than the graphics driver takes (without the stacks of
    // its threads): a driver that could not be brought up then failed for want of memory.
    static bool LeaveTooLittleForTheDriver();

    // The threads the graphics driver makes: two for each of the software driver's drawing threads,
    // which are as many as LP_NUM_THREADS tells it, else one for each processor the process may run
    // on, at most 32.
    static size_t DriverThreads();

private:
    // One limit and what the program needs of it, in bytes.
    struct Need {
        size_t limit = 0; // 0: no such limit
        size_t heaps = 0;
        size_t driver = 0; // the graphics driver and the threads' stacks
        size_t program = 0; // the program's own share (ProgramShare)
        size_t inUse = 0;  // what the process holds at the check, without the heaps' reservation
        size_t Total() const;
    };
    Need DataSize() const;
    Need AddressSpace() const;
    [[noreturn]] static void EndShort(const char* what, const Need& need);

    size_t heapsHeld;
};

} // namespace Qel::Win32
