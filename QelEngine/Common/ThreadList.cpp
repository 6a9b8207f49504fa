/*
 * Keeps thread objects in a fixed array of entries, chained by index into hash buckets, so the
 * list allocates nothing when a thread is added or removed. Index -1 ends a chain, and one spin
 * lock covers the heads, entries and count.
 */
#include "QelEngine/Common/ThreadList.h"

#include "QelEngine/Common/Log.h"

namespace Qel::Detail {

ThreadList& ThreadList::Instance()
{
    if (s_destroyed)
        QEL_ASSERT_MSG(false, "Trying to access ThreadList singleton but it was already destructed");
    static ThreadList list;
    return list;
}

ThreadList::ThreadList()
{
    for (int& head : m_heads)
        head = -1;
}

ThreadList::~ThreadList()
{
    s_destroyed = true;
}

void ThreadList::AddToList(ThreadId id, Thread* thread)
{
    // Only a message is noted under the lock; the panic comes after the guard is gone.
    const char* failure = nullptr;
    {
        SpinLockGuard guard(m_lock);
        int bucket = BucketOf(id);
        for (int i = m_heads[bucket]; i >= 0; i = m_entries[i].next) {
            if (m_entries[i].id == id)
                failure = "Qel::Detail::ThreadList.AddToList(): threadId is duplicated";
        }
        if (!failure && m_count >= MaxThreads)
            failure = "Qel::Detail::ThreadList.AddToList(): too many threads in list";
        if (!failure) {
            // The count check above ensures that a free entry exists, so this scan ends inside the
            // array.
            int free = 0;
            while (m_entries[free].thread)
                ++free;
            m_entries[free] = Entry{id, thread, m_heads[bucket]};
            m_heads[bucket] = free;
            ++m_count;
        }
    }
    if (failure)
        QEL_PANIC(failure);
}

void ThreadList::DeleteFromList(ThreadId id)
{
    bool found = false;
    {
        SpinLockGuard guard(m_lock);
        // link points at whichever index leads to the entry, the bucket head or the predecessor's
        // next, so unlinking is the same for both.
        int* link = &m_heads[BucketOf(id)];
        while (*link >= 0 && m_entries[*link].id != id)
            link = &m_entries[*link].next;
        if (*link >= 0) {
            Entry& e = m_entries[*link];
            *link = e.next;
            e = Entry{};
            --m_count;
            found = true;
        }
    }
    if (!found)
        QEL_PANIC("Qel::Detail::ThreadList.DeleteFromList(): threadId not found");
}

Thread* ThreadList::Find(ThreadId id)
{
    SpinLockGuard guard(m_lock);
    for (int i = m_heads[BucketOf(id)]; i >= 0; i = m_entries[i].next) {
        if (m_entries[i].id == id)
            return m_entries[i].thread;
    }
    return nullptr;
}

int ThreadList::GetCount()
{
    SpinLockGuard guard(m_lock);
    return m_count;
}

} // namespace Qel::Detail
