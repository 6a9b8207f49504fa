#pragma once
// The registry of live thread objects by thread id: 64 entries hashed into 32 buckets.

#include "QelEngine/Common/SpinLock.h"
#include "QelEngine/Common/ThreadSync.h"

namespace Qel {

class Thread;

namespace Detail {

class ThreadList {
public:
    static constexpr int MaxThreads = 64;
    static constexpr int BucketCount = 32;

    // The list, created on first use; after its destruction at exit an assertion.
    static ThreadList& Instance();
    static bool IsDestroyed() { return s_destroyed; }

    // Panics on a duplicated id and when 64 threads are listed already.
    void AddToList(ThreadId id, Thread* thread);
    // Panics on an unknown id.
    void DeleteFromList(ThreadId id);
    Thread* Find(ThreadId id);
    int GetCount();

    // Calls visit(Thread*) for every listed thread, holding the list's lock.
    template <class Visit>
    void ForEach(Visit&& visit)
    {
        SpinLockGuard guard(m_lock);
        for (const Entry& e : m_entries) {
            if (e.thread)
                visit(e.thread);
        }
    }

    static int BucketOf(ThreadId id)
    {
        uint32_t h = ((id >> 2) ^ (id >> 12)) & 0x3FF;
        return static_cast<int>((h & 0x1F) ^ (h >> 5));
    }

    ThreadList(const ThreadList&) = delete;
    ThreadList& operator=(const ThreadList&) = delete;

private:
    ThreadList();
    ~ThreadList();

    struct Entry {
        ThreadId id = 0;
        Thread* thread = nullptr; // null: free entry
        int next = -1;            // next entry of the same bucket
    };

    int m_count = 0;
    Entry m_entries[MaxThreads];
    int m_heads[BucketCount];
    SpinLockByte m_lock{0};

    static inline bool s_destroyed = false;
};

} // namespace Detail
} // namespace Qel
