#include "QelEngine/Platforms/Win32/Win32MemoryLimits.h"

#include "QelEngine/Common/MemoryManager.h"
#include "QelEngine/Platforms/Win32/Win32MemorySystem.h"

#include "Host/Os/Cpu.h"
#include "Host/Os/Process.h"
#include "Host/Os/VirtualMemory.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace Qel::Win32 {

namespace {

// What the graphics driver and the threads hold besides the heaps, as the game and the editor
// measure at their first frame and in a level: the C library's heaps with the driver's blocks and
// the like, and the stacks of the threads. Each thread made without a stack size of its own gets
// the whole default stack (the stack size limit, ulimit -s), which counts against both limits as
// soon as the thread exists. The software driver makes two such threads (drawing and compute) for
// each of its drawing threads; besides those there are at most about eight: the texture
// preloader, the sound loader and the stream worker, the memory system's page helper, a profile
// being saved, the sound device's thread, the driver's disk-cache thread and, in the editor, the
// toolkit's main loop and its message bus. The engine's CPU sampler has a stack of its own of a
// few pages.
constexpr size_t DriverMemory = size_t(96) << 20;
// The address space the driver takes besides its data, which only the address space limit counts:
// the libraries it loads as the first device is made (its shader compiler's, with what that
// links, over 200 MiB), the code it compiles and its shader cache's index.
constexpr size_t DriverCode = size_t(224) << 20;
// The C library's heap that the threads besides the main one share (Host/Os/SystemHeap.h): it
// reserves its whole 64 MiB of address space when the first such thread allocates.
constexpr size_t SharedSystemHeap = size_t(64) << 20;
constexpr size_t DriverThreadsPerDrawingThread = 2;
// The software driver makes at most this many drawing threads, whatever it is told.
constexpr long MostDrawingThreads = 32;
constexpr size_t OtherThreads = 8;

// Sums and products that stop at the largest size: a stack size limit of terabytes wraps nothing
// round.
size_t Sum(size_t a, size_t b)
{
    return a > SIZE_MAX - b ? SIZE_MAX : a + b;
}

size_t Product(size_t a, size_t b)
{
    return b != 0 && a > SIZE_MAX / b ? SIZE_MAX : a * b;
}

// Whole MiB, a part of one counted as one.
unsigned long long Mib(size_t bytes)
{
    return static_cast<unsigned long long>((bytes >> 20) + ((bytes & ((size_t(1) << 20) - 1)) != 0));
}

size_t Threads()
{
    return MemoryLimits::DriverThreads() + OtherThreads;
}

// What the program said it takes of its own (MemoryLimits::ProgramShare), set before anything reads it.
size_t& ShareOfTheProgram()
{
    static size_t share = 0;
    return share;
}

} // namespace

MemoryLimits::ProgramShare::ProgramShare(size_t bytes)
{
    ShareOfTheProgram() = bytes;
}

MemoryLimits::MemoryLimits(size_t heapsHeld) : heapsHeld(heapsHeld)
{
}

MemoryLimits MemoryLimits::OfThisProgram()
{
    return MemoryLimits(MemoryManager::IsInitialised() ? MemorySystemReservation() : 0);
}

size_t MemoryLimits::Need::Total() const
{
    return Sum(Sum(heaps, driver), Sum(program, inUse));
}

size_t MemoryLimits::DriverThreads()
{
    // Read as the driver reads it: a number in C's notation (0x for hexadecimal, a leading 0 for
    // octal) with anything after its digits left out; without digits the driver keeps its own
    // count. A negative count is the largest to it.
    long drawing = std::clamp(Host::Os::ProcessorCount(), 1, int(MostDrawingThreads));
    if (const char* told = std::getenv("LP_NUM_THREADS")) {
        char* end = nullptr;
        const long count = std::strtol(told, &end, 0);
        if (end != told)
            drawing = count < 0 || count > MostDrawingThreads ? MostDrawingThreads : count;
    }
    return DriverThreadsPerDrawingThread * static_cast<size_t>(drawing);
}

MemoryLimits::Need MemoryLimits::DataSize() const
{
    Need need;
    need.limit = Host::Os::DataSizeLimit();
    if (need.limit == 0)
        return need;
    // The heaps live in the memory system's reservation and may fill it.
    need.heaps = MemorySystemReservation();
    need.driver = Sum(DriverMemory, Product(Threads(), Host::Os::DefaultThreadStack()));
    need.program = ShareOfTheProgram();
    need.inUse = Host::Os::DataSizeInUse();
    return need;
}

MemoryLimits::Need MemoryLimits::AddressSpace() const
{
    Need need;
    need.limit = Host::Os::AddressSpaceLimit();
    if (need.limit == 0)
        return need;
    // Reserved at once, whole.
    need.heaps = MemorySystemReservation();
    // A stack is mapped with a guard page below it.
    const size_t stack = Sum(Host::Os::DefaultThreadStack(), Host::Os::PageSize());
    need.driver = Sum(Sum(DriverMemory, DriverCode), Sum(SharedSystemHeap, Product(Threads(), stack)));
    need.program = ShareOfTheProgram();
    const size_t held = Host::Os::AddressSpaceInUse();
    need.inUse = held > heapsHeld ? held - heapsHeld : 0;
    return need;
}

void MemoryLimits::EndIfShort() const
{
    const Need data = DataSize();
    if (data.limit != 0 && data.limit < data.Total())
        EndShort("The data size limit (ulimit -d)", data);
    const Need space = AddressSpace();
    if (space.limit != 0 && space.limit < space.Total())
        EndShort("The address space limit (ulimit -v)", space);
}

bool MemoryLimits::LeaveTooLittleForTheDriver()
{
    const size_t dataLimit = Host::Os::DataSizeLimit();
    if (dataLimit != 0 && Sum(Host::Os::DataSizeInUse(), DriverMemory) > dataLimit)
        return true;
    const size_t spaceLimit = Host::Os::AddressSpaceLimit();
    const size_t driverSpace = Sum(Sum(DriverMemory, DriverCode), SharedSystemHeap);
    return spaceLimit != 0 && Sum(Host::Os::AddressSpaceInUse(), driverSpace) > spaceLimit;
}

void MemoryLimits::EndShort(const char* what, const Need& need)
{
    char program[48] = "";
    if (need.program != 0)
        std::snprintf(program, sizeof program, ", %llu MiB for its toolkit", Mib(need.program));
    char text[360];
    std::snprintf(text, sizeof text,
                  "%s of %llu MiB is below the %llu MiB this program needs: %llu MiB for its heaps, %llu MiB for "
                  "the graphics driver and threads%s and %llu MiB in use at its start",
                  what, static_cast<unsigned long long>(need.limit >> 20), Mib(need.Total()), Mib(need.heaps),
                  Mib(need.driver), program, Mib(need.inUse));
    Host::Os::ShowMessageBox("Not enough memory", text);
    Host::Os::ExitNow(1);
}

} // namespace Qel::Win32
