#pragma once
// Thread-local slots: 256 slots in 8 groups of 32, each with a data size and an optional
// constructor and destructor. A thread's data for a slot is made on its first GetData.

#include "QelEngine/Common/SpinLock.h"

#include <cstddef>
#include <cstdint>
#include <new>

namespace Qel {

class Thread;

namespace Detail {

class TLSManager {
public:
    using Constructor = void (*)(void* data, size_t size, void* user);
    using Destructor = void (*)(void* data, size_t size);

    static constexpr int SlotCount = 256;
    static constexpr int GroupSize = 32;
    static constexpr int GroupCount = SlotCount / GroupSize;

    // A free slot; panics when none is left. Slot 31 is kept in use for good, so 255 are usable.
    static int Allocate(size_t dataSize, Constructor constructor, void* user, Destructor destructor);
    // Destroys every thread's data of the slot and frees it; an unused index is ignored.
    static void Free(int index);
    // The calling thread's data of the slot (zeroed, then constructed, on first use); null for an
    // index out of range.
    static void* GetData(int index);
    // Destroys and frees all of a thread's slot data.
    static void ReleaseThreadData(Thread& thread);
    // Slots in use, the kept slot included.
    static int UsedSlotCount();

private:
    static void InitialiseLocked();
};

} // namespace Detail

// A per-thread variable of type T: every thread that reads it gets its own value-initialised T.
template <class T>
class ThreadVar {
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "slot data has the default alignment");

public:
    ThreadVar()
        : m_slot(Detail::TLSManager::Allocate(
              sizeof(T), [](void* data, size_t, void*) { new (data) T(); },
              nullptr, [](void* data, size_t) { static_cast<T*>(data)->~T(); }))
    {
    }
    ~ThreadVar() { Detail::TLSManager::Free(m_slot); }
    ThreadVar(const ThreadVar&) = delete;
    ThreadVar& operator=(const ThreadVar&) = delete;

    T& Get() const { return *static_cast<T*>(Detail::TLSManager::GetData(m_slot)); }
    int Slot() const { return m_slot; }

private:
    int m_slot;
};

} // namespace Qel
