#include "Host/Os/SystemHeap.h"

#include "Host/Os/VirtualMemory.h"

#include <cstdlib>
#include <malloc.h>
#include <thread>

namespace Host::Os {

bool KeepSystemHeapSteady()
{
    // Setting the mapping threshold fixes it: the C library otherwise moves it and the trim
    // threshold with the blocks freed, and gives the heap's top back whenever it passes the latter.
    bool taken = mallopt(M_MMAP_THRESHOLD, int(SteadyHeapMappedBlock)) != 0;
    taken = mallopt(M_TRIM_THRESHOLD, int(SteadyHeapKeptTop)) != 0 && taken;
    taken = mallopt(M_TOP_PAD, int(SteadyHeapGrowth)) != 0 && taken;
    // The growth is given to every heap the allocator makes, and it makes one for each thread that
    // allocates while another does: the driver's dozen and more threads held as many times 16 MiB
    // of address space that counts against the process's data limit (ulimit -d), hundreds of
    // megabytes for blocks of a few kilobytes. They share one heap besides the main one.
    taken = mallopt(M_ARENA_MAX, SteadyHeapArenas) != 0 && taken;
    return taken;
}

std::future<void> WarmSystemHeap(size_t bytes)
{
    std::promise<void> done;
    std::future<void> warmed = done.get_future();
    // Taken here, so that the block belongs to the caller's heap, not to the helper's.
    void* block = bytes ? std::malloc(bytes) : nullptr;
    if (!block) {
        done.set_value();
        return warmed;
    }
    std::thread([block, bytes, done = std::move(done)]() mutable {
        auto* bytesOf = static_cast<volatile unsigned char*>(block);
        const size_t page = PageSize();
        for (size_t offset = 0; offset < bytes; offset += page)
            bytesOf[offset] = 0;
        bytesOf[bytes - 1] = 0;
        std::free(block);
        done.set_value();
    }).detach();
    return warmed;
}

} // namespace Host::Os
