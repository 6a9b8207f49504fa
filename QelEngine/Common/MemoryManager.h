#pragma once
// The engine's memory manager: one reserved range of address space divided into named heaps.
// Every allocation of the program comes here, because the global operator new and operator delete
// are routed to the default heap (unless the build routes them to the system allocator).
//
// All heaps share one lock; the manager never logs or panics while it holds it.

#include <cstddef>
#include <cstdint>

namespace Qel {

class MemoryHeap;
class MemoryArena;

class MemoryManager {
public:
    MemoryManager() = delete;

    // The heap argument value that names "CRTHeap".
    static MemoryHeap* const CrtHeap;

    // Size 0 gives null. heap null: the default heap.
    static void* TryAllocate(size_t size, MemoryHeap* heap = nullptr);
    // As TryAllocate, but failure logs and panics.
    static void* Allocate(size_t size, MemoryHeap* heap = nullptr);
    // A block aligned to alignment (a power of two up to 4096); null when it cannot be served.
    static void* TryAllocateAligned(size_t size, size_t alignment, MemoryHeap* heap = nullptr);
    // As the C library's realloc: a null pointer allocates from heap, size 0 frees and gives
    // null; grows or shrinks in place when possible, else moves within the block's heap; null on
    // failure with the old block intact. A block grown by less than half gets a quarter more room
    // than asked for, at most 32 KiB less a granule (GetBlockSize tells); a block of the default
    // heap keeps its size while the new size fills five eighths of it and leaves 32 KiB or less
    // behind, else it gives the rest back; one that moves gets a block of a size its thread caches
    // keep.
    static void* TryReallocate(void* pointer, size_t newSize, MemoryHeap* heap = nullptr);
    static void* Reallocate(void* pointer, size_t newSize, MemoryHeap* heap = nullptr);
    // Frees; null is ignored. A pointer that is not a block of a heap is a fatal error.
    static void Deallocate(void* pointer);
    // Usable bytes of the block; 0 for null.
    static size_t GetBlockSize(void* pointer);

    static size_t GetHeapAllocateSize(MemoryHeap* heap = nullptr);
    static size_t GetHeapFreeSize(MemoryHeap* heap = nullptr);

    // kind: 1 first arena, 2 second, 3 first then second, 4 second then first. alignment: a power
    // of two from 4 to 4096 (at least 16 on this platform). flags: HeapFlags. smallPoolShare: per
    // cent of the heap for the small-block pool (at most 50, 0 for none). Null on failure.
    static MemoryHeap* CreateHeap(int kind, size_t size, const char* name, size_t alignment, uint32_t flags,
                                  uint32_t smallPoolShare);

    // The default heap's commits are brought into memory ahead of their use by a helper thread
    // (MemoryHeap::SetPagesAhead) started with the heap. Waits until the helper has handled what
    // the heap committed so far; the bytes it has brought in (0 without helper).
    static size_t SettlePagesAhead();

    // Writes usage and leak reports to the log; heap null: every heap but "CRTHeap".
    static void Report(MemoryHeap* heap, bool leaks, bool usage);

    // The heap's check under the lock: null when consistent, else the first inconsistency. For the
    // program's heap it checks the calling thread's cache of its blocks too.
    static const char* CheckHeap(MemoryHeap* heap = nullptr);

    static MemoryHeap* GetDefaultHeap();
    static MemoryHeap* GetSafeHeap();
    static MemoryHeap* GetCrtHeap();
    // The heap that holds the block, or null when the pointer is not a block of any heap.
    static MemoryHeap* FindHeapOfBlock(const void* pointer);
    static bool IsInitialised();
};

// Ends the phase of untracked allocations before the program's own start-up and registers the
// exit-time leak report. Only the first call does anything.
void StartTrackingMemoryLeaks();

namespace Detail {
// Brings up the memory system if it is not up yet.
void EnsureMemorySystem();
// Places arena in slot 0 or 1 of the arena table (both slots refer to the one reserved arena
// otherwise). For tests of heap placement across arenas.
void SetMemoryArena(int slot, MemoryArena* arena);
// The report lines of every block; exposed so the exit report can be driven by tests.
void ExitTimeMemoryReport();

// operator new inside a Host::Os::SystemAllocationScope: a block of the C library's allocator
// (alignment: a power of two), or null.
void* AllocateFromSystem(size_t size, size_t alignment);
// operator new (the plain and the array form): as Qel::MemoryManager::TryAllocate for a size of at
// least 1 byte, or a block of the C library's allocator inside a Host::Os::SystemAllocationScope;
// throws std::bad_alloc where that gives null.
void* AllocateFromOperatorNew(size_t size);
// operator delete: a block outside the arena, while blocks of the C library's allocator are out,
// is one of those and goes back there; anything else as MemoryManager::Deallocate.
void DeallocateFromOperatorDelete(void* pointer) noexcept;
// Blocks of the C library's allocator made by operator new and not yet deleted.
int64_t SystemBlocksOut();
} // namespace Detail

} // namespace Qel
