/*
 * Hands out thread-local slots and keeps each thread's data for them. A bitmap and lazily made
 * descriptor tables record which slots are in use and how to build and destroy their data, while
 * each thread object holds up to eight arrays of data pointers. GetData creates a thread's block
 * on first use, Free destroys that slot's blocks in the listed threads, and ReleaseThreadData
 * empties one thread. The bitmap, tables and count are shared by all threads and touched only
 * under g_lock.
 */
#include "QelEngine/Common/ThreadVar.h"

#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/MemoryManager.h"
#include "QelEngine/Common/Thread.h"
#include "QelEngine/Common/ThreadList.h"

#include <bit>
#include <cstring>

namespace Qel::Detail {

namespace {

struct SlotDescriptor {
    TLSManager::Constructor constructor = nullptr;
    TLSManager::Destructor destructor = nullptr;
    void* user = nullptr;
    size_t size = 0;
};

constexpr int KeptSlot = 31; // keeps group 0, whose table is static, from ever becoming empty

SpinLockByte g_lock{0};
bool g_initialised = false;
uint32_t g_bits[TLSManager::GroupCount];
int g_used = 0;
SlotDescriptor* g_tables[TLSManager::GroupCount];
SlotDescriptor g_group0[TLSManager::GroupSize];

void DestroyData(const SlotDescriptor& slot, void* data)
{
    if (slot.destructor)
        slot.destructor(data, slot.size);
    ::operator delete(data);
}

// Callers hold g_lock and have checked the range. Index 70 is bit 6 of group 2.
bool IsAllocated(int index)
{
    return (g_bits[index / TLSManager::GroupSize] >> (index % TLSManager::GroupSize)) & 1u;
}

} // namespace

void TLSManager::InitialiseLocked()
{
    if (g_initialised)
        return;
    std::memset(g_bits, 0, sizeof g_bits);
    std::memset(g_tables, 0, sizeof g_tables);
    g_tables[0] = g_group0;
    g_bits[0] = 1u << KeptSlot;
    g_used = 1;
    g_initialised = true;
}

int TLSManager::Allocate(size_t dataSize, Constructor constructor, void* user, Destructor destructor)
{
    // Memory-leak tracking starts at the latest with the first slot; outside the lock, as it may log.
    StartTrackingMemoryLeaks();

    int index = -1;
    {
        SpinLockGuard guard(g_lock);
        InitialiseLocked();
        for (int group = 0; group < GroupCount && index < 0; ++group) {
            if (g_bits[group] == ~0u)
                continue;
            // Counting the trailing ones finds the lowest free bit: 0b0111 gives 3. In group 0,
            // bit 31 is set from the start, so that group hands out slots 0 to 30.
            int bit = std::countr_one(g_bits[group]);
            if (!g_tables[group])
                g_tables[group] = new SlotDescriptor[GroupSize]{};
            g_tables[group][bit] = SlotDescriptor{constructor, destructor, user, dataSize};
            g_bits[group] |= 1u << bit;
            ++g_used;
            index = group * GroupSize + bit;
        }
    }
    if (index < 0)
        QEL_PANIC("Failed to allocate TLS index: no more indexes available");
    return index;
}

void TLSManager::Free(int index)
{
    if (index < 0 || index >= SlotCount)
        return;
    const int group = index / GroupSize;
    const int slot = index % GroupSize;
    SpinLockGuard guard(g_lock);
    if (!g_initialised || !IsAllocated(index))
        return;
    const SlotDescriptor descriptor = g_tables[group][slot];
    // At process exit the list may be gone before a slot's owner; its threads are gone with it.
    if (!ThreadList::IsDestroyed()) {
        ThreadList::Instance().ForEach([&](Thread* thread) {
            std::atomic<void*>* data = thread->m_tls[group].load(std::memory_order_acquire);
            if (!data)
                return;
            // The exchange takes the pointer out before its data is destroyed, so a later
            // ReleaseThreadData or GetData finds null instead of a freed block.
            if (void* p = data[slot].exchange(nullptr, std::memory_order_acq_rel))
                DestroyData(descriptor, p);
        });
    }
    g_bits[group] &= ~(1u << slot);
    --g_used;
    // The table goes with its last slot, and Allocate makes a new one when the group is used
    // again. Group 0 is excluded because its table is a static array that delete must not touch.
    if (g_bits[group] == 0 && group != 0) {
        delete[] g_tables[group];
        g_tables[group] = nullptr;
    }
}

void* TLSManager::GetData(int index)
{
    if (index < 0 || index >= SlotCount)
        return nullptr;
    const int group = index / GroupSize;
    const int slot = index % GroupSize;
    Thread* thread = Thread::GetCurrent();

    // The usual path does not take g_lock: once the block exists, two atomic loads return it.
    std::atomic<void*>* data = thread->m_tls[group].load(std::memory_order_acquire);
    if (data) {
        if (void* p = data[slot].load(std::memory_order_acquire))
            return p;
    }

    // Filled in under the lock as a copy, because a Free can delete the table once the lock is
    // released.
    SlotDescriptor descriptor;
    bool allocated;
    {
        SpinLockGuard guard(g_lock);
        InitialiseLocked();
        if (!data) {
            data = new std::atomic<void*>[GroupSize]{};
            thread->m_tls[group].store(data, std::memory_order_release);
        }
        allocated = IsAllocated(index);
        if (allocated)
            descriptor = g_tables[group][slot];
    }
    if (!allocated)
        QEL_ASSERT_MSG(false, "Qel::Detail::TLSManager.GetData: tlsIndex parameter is wrong");

    // Constructed outside the lock: a constructor may use other slots.
    void* p = ::operator new(descriptor.size);
    // Zeroing first gives a slot without a constructor defined contents.
    std::memset(p, 0, descriptor.size);
    if (descriptor.constructor)
        descriptor.constructor(p, descriptor.size, descriptor.user);
    {
        SpinLockGuard guard(g_lock);
        data[slot].store(p, std::memory_order_release);
    }
    return p;
}

void TLSManager::ReleaseThreadData(Thread& thread)
{
    SpinLockGuard guard(g_lock);
    for (int group = 0; group < GroupCount; ++group) {
        std::atomic<void*>* data = thread.m_tls[group].exchange(nullptr, std::memory_order_acq_rel);
        if (!data)
            continue;
        for (int slot = 0; slot < GroupSize; ++slot) {
            // A missing table gives an empty descriptor, so the block is freed without a
            // destructor call.
            if (void* p = data[slot].load(std::memory_order_relaxed))
                DestroyData(g_tables[group] ? g_tables[group][slot] : SlotDescriptor{}, p);
        }
        delete[] data;
    }
}

int TLSManager::UsedSlotCount()
{
    SpinLockGuard guard(g_lock);
    InitialiseLocked();
    return g_used;
}

} // namespace Qel::Detail
