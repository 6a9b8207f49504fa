#pragma once
// Internals shared by the memory manager's sources: its lock, its arenas and its system heaps.

#include "QelEngine/Common/MemoryArena.h"
#include "QelEngine/Common/MemoryHeap.h"

namespace Qel::Detail {

void LockMemory();
void UnlockMemory();

// Holds the manager's lock for a scope; Release lets it go early (before logging or a panic).
class MemoryLockGuard {
public:
    MemoryLockGuard() { LockMemory(); }
    ~MemoryLockGuard()
    {
        if (m_held)
            UnlockMemory();
    }
    void Release()
    {
        UnlockMemory();
        m_held = false;
    }
    MemoryLockGuard(const MemoryLockGuard&) = delete;
    MemoryLockGuard& operator=(const MemoryLockGuard&) = delete;

private:
    bool m_held = true;
};

// Every heap of both arenas in ascending address order, without duplicates; under the lock.
int CollectHeaps(MemoryHeap* (&heaps)[2 * MemoryArena::MaxHeaps]);

// Blocks and usable bytes of heap that the thread caches hold (used blocks for the heap, free
// ones for the program); under the lock.
void CachedInHeap(const MemoryHeap* heap, uint64_t& bytes, uint32_t& blocks);
// True when a used block sits in a thread cache; under the lock.
bool IsCachedBlock(const void* pointer, size_t usableSize);

// operator new's failure for size bytes: std::bad_alloc, but before the program has made a heap of
// its own, the manager's error and a panic.
[[noreturn]] void FailOperatorNew(size_t size);

// Logs an error of the manager with "SafeHeap" as this thread's default heap, so that the log's
// own allocations still succeed when the default heap is exhausted. Never under the lock.
void LogMemoryError(const char* text);

} // namespace Qel::Detail
