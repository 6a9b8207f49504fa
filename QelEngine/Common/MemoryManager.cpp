#include "QelEngine/Common/MemoryManager.h"

#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/MemoryManagerDetail.h"
#include "QelEngine/Common/SpinLock.h"
#include "QelEngine/Common/StringUtils.h"
#include "QelEngine/Platforms/Win32/Win32MemorySystem.h"

#include "Host/Os/Time.h"
#include "Host/Os/VirtualMemory.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cinttypes>
#include <cstring>

namespace Qel {

MemoryHeap* const MemoryManager::CrtHeap = reinterpret_cast<MemoryHeap*>(uintptr_t(1));

namespace {

// Everything here is constant-initialised: the first allocation of the process may come from any
// static constructor.
constinit SpinLockByte g_lock{0};
constinit std::atomic<bool> g_initialised{false};
constinit MemoryArena g_arena;
constinit MemoryArena* g_arenas[2] = {nullptr, nullptr};
constinit MemoryHeap* g_defaultHeap = nullptr;
constinit MemoryHeap* g_safeHeap = nullptr;
constinit MemoryHeap* g_crtHeap = nullptr;
// While this thread logs one of the manager's errors, its default heap is "SafeHeap".
constinit thread_local MemoryHeap* t_defaultHeapOverride = nullptr;

constexpr const char* WrongHandle = "Heap handle is wrong or heap is corrupted";
constexpr const char* ForeignDeallocate =
    "Qel::MemoryManager.Deallocate(): pointer != NULL but this block was not allocated by manager (pointer is incorrect)";
constexpr const char* ForeignBlockSize =
    "Qel::MemoryManager.GetBlockSize(): pointer != NULLbut this block was not allocated by manager (pointer is incorrect)";

struct SystemHeap {
    const char* name;
    size_t size;
    const char* failure;
};
constexpr SystemHeap SafeHeapParameters{"SafeHeap", 0x50000, "Failed to create SafeHeap"};
constexpr SystemHeap CrtHeapParameters{"CRTHeap", 0x40000, "Failed to create CRTHeap"};

// The manager's lock spins briefly before it yields: operations under it are a few dozen
// instructions, so a waiter is usually served within the spin.
void LockSlow()
{
    for (int attempt = 0;; ++attempt) {
        if (g_lock.load(std::memory_order_relaxed) == 0) {
            uint8_t expected = 0;
            if (g_lock.compare_exchange_weak(expected, 1, std::memory_order_acquire, std::memory_order_relaxed))
                return;
        }
        if (attempt < 128)
            Host::Os::CpuPause();
        else
            Host::Os::YieldThread();
    }
}

inline void Lock()
{
    uint8_t expected = 0;
    if (!g_lock.compare_exchange_weak(expected, 1, std::memory_order_acquire, std::memory_order_relaxed))
        LockSlow();
}

inline void Unlock()
{
    g_lock.store(0, std::memory_order_release);
}

struct LockScope {
    LockScope() { Lock(); }
    ~LockScope()
    {
        if (held)
            Unlock();
    }
    void Release()
    {
        Unlock();
        held = false;
    }
    bool held = true;
};

// The heap a request names; under the lock.
inline MemoryHeap* ResolveHeap(MemoryHeap* heap)
{
    if (heap == MemoryManager::CrtHeap)
        return g_crtHeap;
    if (heap)
        return heap;
    return t_defaultHeapOverride ? t_defaultHeapOverride : g_defaultHeap;
}

// The heap whose used part holds a block at pointer; under the lock. Checks the range of the
// arenas and of the heap's pools before the block's header is read.
MemoryHeap* HeapOfPointer(const void* pointer)
{
    for (MemoryArena* arena : g_arenas) {
        if (!arena || !arena->Contains(pointer))
            continue;
        MemoryHeap* heap = arena->HeapAt(pointer);
        if (!heap || !heap->ContainsBlockPointer(pointer))
            return nullptr;
        const auto* header = static_cast<const uint8_t*>(pointer) - HeapLayout::BlockHeader;
        const uint32_t sizeFlags = *reinterpret_cast<const uint32_t*>(header);
        if (!(sizeFlags & HeapLayout::UsedBit) || MemoryHeap::HeapOfBlock(pointer) != heap)
            return nullptr;
        return heap;
    }
    return nullptr;
}

struct Creation {
    MemoryHeap* heap = nullptr;
    HeapPlacement placement;
    const char* panic = nullptr;
};

// Places, commits and initialises a heap; under the lock. Reports rather than logs or panics.
Creation CreateHeapLocked(int kind, size_t size, const char* name, uint32_t alignment, uint32_t flags,
                          uint32_t share)
{
    Creation c;
    c.placement = PlaceHeap(g_arenas, kind, size, flags);
    if (c.placement.result != HeapPlacement::Result::Ok)
        return c;
    void* base = c.placement.arena->Carve(c.placement.size);
    if (!base) {
        c.panic = "Failed to allocate memory heap";
        return c;
    }
    if (!Host::Os::CommitMemory(base, MemoryHeap::HeaderSize())) {
        c.panic = "Failed to commit system memory";
        return c;
    }
    MemoryHeap* heap = MemoryHeap::Place(base, c.placement.size);
    if ((c.panic = heap->TryInitialise(name, alignment, flags, share)))
        return c;
    c.placement.arena->AddHeap(heap);
    c.heap = heap;
    return c;
}

size_t NormaliseHeapSize(size_t size)
{
    return size < 0x10000 ? 0x10000 : (size + 4095) & ~size_t(4095);
}

MemoryHeap* CreateSystemHeap(const SystemHeap& p, const char*& panic)
{
    Creation c = CreateHeapLocked(2, p.size, p.name, HeapLayout::MinAlignment, HeapFlagBestFit, 50);
    if (!c.heap) {
        panic = p.failure;
        return nullptr;
    }
    c.heap->SetMarker(HeapLayout::UntrackedBit);
    return c.heap;
}

void StartMemorySystem()
{
    LockScope lock;
    if (g_initialised.load(std::memory_order_relaxed))
        return;
    const char* panic = Win32::StartMemorySystem(g_arena);
    if (!panic) {
        g_arenas[0] = g_arenas[1] = &g_arena;
        g_safeHeap = CreateSystemHeap(SafeHeapParameters, panic);
        if (g_safeHeap)
            g_crtHeap = CreateSystemHeap(CrtHeapParameters, panic);
        g_defaultHeap = g_safeHeap;
        if (!panic)
            g_initialised.store(true, std::memory_order_release);
    }
    lock.Release();
    if (panic)
        QEL_PANIC(panic);
}

[[noreturn]] void PanicUnlocked(LockScope& lock, const char* text, const char* file, int line)
{
    lock.Release();
    Panic(file, line, text);
}

[[noreturn]] void AssertUnlocked(LockScope& lock, const char* text, const char* file, int line)
{
    lock.Release();
    AssertionFailed(file, line, text);
}

} // namespace

namespace Detail {

void LockMemory()
{
    Lock();
}

void UnlockMemory()
{
    Unlock();
}

void EnsureMemorySystem()
{
    if (!g_initialised.load(std::memory_order_acquire))
        StartMemorySystem();
}

void SetMemoryArena(int slot, MemoryArena* arena)
{
    EnsureMemorySystem();
    LockScope lock;
    g_arenas[slot] = arena ? arena : &g_arena;
}

int CollectHeaps(MemoryHeap* (&heaps)[2 * MemoryArena::MaxHeaps])
{
    int count = 0;
    for (int a = 0; a < 2; ++a) {
        if (!g_arenas[a] || (a == 1 && g_arenas[1] == g_arenas[0]))
            continue;
        for (int i = 0; i < g_arenas[a]->HeapCount(); ++i)
            heaps[count++] = g_arenas[a]->Heap(i);
    }
    std::sort(heaps, heaps + count);
    return count;
}

void LogMemoryError(const char* text)
{
    MemoryHeap* saved = t_defaultHeapOverride;
    t_defaultHeapOverride = g_safeHeap;
    Error(text);
    t_defaultHeapOverride = saved;
}

} // namespace Detail

bool MemoryManager::IsInitialised()
{
    return g_initialised.load(std::memory_order_acquire);
}

MemoryHeap* MemoryManager::GetDefaultHeap()
{
    Detail::EnsureMemorySystem();
    LockScope lock;
    return ResolveHeap(nullptr);
}

MemoryHeap* MemoryManager::GetSafeHeap()
{
    Detail::EnsureMemorySystem();
    return g_safeHeap;
}

MemoryHeap* MemoryManager::GetCrtHeap()
{
    Detail::EnsureMemorySystem();
    return g_crtHeap;
}

MemoryHeap* MemoryManager::FindHeapOfBlock(const void* pointer)
{
    if (!pointer || !IsInitialised())
        return nullptr;
    LockScope lock;
    return HeapOfPointer(pointer);
}

void* MemoryManager::TryAllocate(size_t size, MemoryHeap* heap)
{
    if (size == 0)
        return nullptr;
    Detail::EnsureMemorySystem();
    LockScope lock;
    MemoryHeap* h = ResolveHeap(heap);
    if (!h->IsValid())
        PanicUnlocked(lock, WrongHandle, __FILE__, __LINE__);
    return h->Allocate(size);
}

void* MemoryManager::TryAllocateAligned(size_t size, size_t alignment, MemoryHeap* heap)
{
    if (size == 0)
        return nullptr;
    if (alignment > HeapLayout::MaxAlignment || (alignment & (alignment - 1)) != 0)
        return nullptr;
    Detail::EnsureMemorySystem();
    LockScope lock;
    MemoryHeap* h = ResolveHeap(heap);
    if (!h->IsValid())
        PanicUnlocked(lock, WrongHandle, __FILE__, __LINE__);
    return h->Allocate(size, std::max<uint32_t>(static_cast<uint32_t>(alignment), h->Alignment()));
}

void* MemoryManager::Allocate(size_t size, MemoryHeap* heap)
{
    void* p = TryAllocate(size, heap);
    if (p || size == 0)
        return p;
    MemoryHeap* h;
    {
        LockScope lock;
        h = ResolveHeap(heap);
    }
    Detail::LogMemoryError(Sprintf("Failed to allocate %zu bytes from heap \"%s\" (0x%.8" PRIxPTR ")\n", size,
                                   h->Name(), reinterpret_cast<uintptr_t>(h))
                               .c_str());
    QEL_PANIC("Failed to allocate memory");
}

void* MemoryManager::TryReallocate(void* pointer, size_t newSize, MemoryHeap* heap)
{
    if (!pointer)
        return TryAllocate(newSize, heap);
    if (newSize == 0) {
        Deallocate(pointer);
        return nullptr;
    }
    if (!IsInitialised())
        QEL_ASSERT_MSG(false, ForeignDeallocate);
    LockScope lock;
    MemoryHeap* h = HeapOfPointer(pointer);
    if (!h)
        AssertUnlocked(lock, ForeignDeallocate, __FILE__, __LINE__);
    if (h->Resize(pointer, newSize))
        return pointer;
    uint32_t alignment, offset;
    MemoryHeap::BlockAlignment(pointer, alignment, offset);
    void* moved = h->Allocate(newSize, alignment, offset, MemoryHeap::BlockMarker(pointer));
    if (!moved)
        return nullptr;
    const size_t copy = std::min(MemoryHeap::UsableSize(pointer), newSize);
    // The old block still belongs to the caller, so it is copied without holding the lock.
    lock.Release();
    std::memcpy(moved, pointer, copy);
    LockScope again;
    h->Free(pointer);
    return moved;
}

void* MemoryManager::Reallocate(void* pointer, size_t newSize, MemoryHeap* heap)
{
    void* p = TryReallocate(pointer, newSize, heap);
    if (p || newSize == 0)
        return p;
    Detail::LogMemoryError(Sprintf("Failed to reallocate memory block, pointer == 0x%.8" PRIxPTR
                                   ", newSize == %zu bytes\n",
                                   reinterpret_cast<uintptr_t>(pointer), newSize)
                               .c_str());
    QEL_PANIC("Failed to reallocate memory block");
}

void MemoryManager::Deallocate(void* pointer)
{
    if (!pointer)
        return;
    if (!IsInitialised())
        QEL_ASSERT_MSG(false, ForeignDeallocate);
    LockScope lock;
    MemoryHeap* h = HeapOfPointer(pointer);
    if (!h)
        AssertUnlocked(lock, ForeignDeallocate, __FILE__, __LINE__);
    h->Free(pointer);
}

size_t MemoryManager::GetBlockSize(void* pointer)
{
    if (!pointer)
        return 0;
    if (!IsInitialised())
        QEL_ASSERT_MSG(false, ForeignBlockSize);
    LockScope lock;
    if (!HeapOfPointer(pointer))
        AssertUnlocked(lock, ForeignBlockSize, __FILE__, __LINE__);
    return MemoryHeap::UsableSize(pointer);
}

size_t MemoryManager::GetHeapAllocateSize(MemoryHeap* heap)
{
    QEL_ASSERT_MSG(!heap || IsInitialised(), "Qel::MemoryManager.GetHeapAllocateSize(): memory manager was not "
                                             "initialized yet (there are no heaps created)");
    Detail::EnsureMemorySystem();
    LockScope lock;
    MemoryHeap* h = ResolveHeap(heap);
    if (!h->IsValid())
        PanicUnlocked(lock, WrongHandle, __FILE__, __LINE__);
    return h->AllocatedBytes();
}

size_t MemoryManager::GetHeapFreeSize(MemoryHeap* heap)
{
    QEL_ASSERT_MSG(!heap || IsInitialised(), "Qel::MemoryManager.GetHeapFreeSize(): memory manager was not "
                                             "initialized yet (there are no heaps created)");
    Detail::EnsureMemorySystem();
    LockScope lock;
    MemoryHeap* h = ResolveHeap(heap);
    if (!h->IsValid())
        PanicUnlocked(lock, WrongHandle, __FILE__, __LINE__);
    return h->FreeBytes();
}

const char* MemoryManager::CheckHeap(MemoryHeap* heap)
{
    Detail::EnsureMemorySystem();
    LockScope lock;
    return ResolveHeap(heap)->Check();
}

MemoryHeap* MemoryManager::CreateHeap(int kind, size_t size, const char* name, size_t alignment, uint32_t flags,
                                      uint32_t smallPoolShare)
{
    QEL_ASSERT_MSG(alignment >= 4 && alignment <= HeapLayout::MaxAlignment && (alignment & (alignment - 1)) == 0,
                   "Qel::MemoryManager.CreateHeap: alignment parameter is wrong");
    QEL_ASSERT_MSG(kind >= 1 && kind <= 4, "Qel::MemoryManager.CreateHeap: kind parameter is wrong");
    Detail::EnsureMemorySystem();
    if (g_safeHeap && g_crtHeap)
        StartTrackingMemoryLeaks();

    size = NormaliseHeapSize(size);
    if (!name)
        name = "Heap";
    LockScope lock;
    const Creation c = CreateHeapLocked(kind, size, name, static_cast<uint32_t>(alignment), flags, smallPoolShare);
    if (c.heap && g_defaultHeap == g_safeHeap)
        g_defaultHeap = c.heap;
    lock.Release();

    if (c.panic)
        QEL_PANIC(c.panic);
    switch (c.placement.result) {
    case HeapPlacement::Result::NotEnoughSpace:
        Detail::LogMemoryError(Sprintf("Failed to create memory heap \"%s\": not enough free space in Arena, "
                                       "requested heap size == %zu Kb\n",
                                       name, size / 1024)
                                   .c_str());
        return nullptr;
    case HeapPlacement::Result::TooManyHeaps:
        Detail::LogMemoryError(Sprintf("Failed to create memory heap \"%s\": too many heaps created\n", name).c_str());
        return nullptr;
    case HeapPlacement::Result::Ok:
        break;
    }
    if (!(flags & HeapFlagQuiet)) {
        if (c.placement.moved)
            Warning(Sprintf("Heap \"%s\" was created in another Arena due to insufficiency of free space\n", name));
        if (c.placement.reduced)
            Warning(Sprintf("Heap \"%s\" size was been decreased due to insufficiency of free space\n", name));
    }
    return c.heap;
}

} // namespace Qel
