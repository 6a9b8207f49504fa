// The global operator new and operator delete, routed to the memory manager's default heap
// (unless the build routes them to the system allocator, as the sanitizer build does). Calls into
// foreign libraries that are marked as such are served by the C library's allocator instead.

#include "QelEngine/Common/MemoryManager.h"
#include "QelEngine/Common/MemoryManagerDetail.h"

#include "Host/Os/SystemAllocation.h"

#include <cstddef>
#include <new>

#if !QEL_SYSTEM_ALLOCATOR

namespace {

// The alignment that plain new already guarantees. It is passed on for C library blocks and is the
// limit below which an aligned request needs no special path.
constexpr size_t DefaultNewAlignment = __STDCPP_DEFAULT_NEW_ALIGNMENT__;

// Shared by the forms that may report failure as null. The scope test comes first, so code inside
// a SystemAllocationScope never reaches the default heap. Size 0 is raised to 1 because
// TryAllocate answers 0 with null, which a caller of new would take for a failed allocation.
inline void* AllocateOrNull(std::size_t size)
{
    if (Host::Os::InSystemAllocationScope()) [[unlikely]]
        return Qel::Detail::AllocateFromSystem(size ? size : 1, DefaultNewAlignment);
    return Qel::MemoryManager::TryAllocate(size ? size : 1);
}

inline void* AllocateAlignedOrNull(std::size_t size, std::align_val_t alignment)
{
    const size_t a = static_cast<size_t>(alignment);
    // Small alignments join the plain path: with a default of 16, a request for 8 or 16 ends here,
    // while 64 goes on to the aligned allocators.
    if (a <= DefaultNewAlignment)
        return AllocateOrNull(size);
    if (Host::Os::InSystemAllocationScope()) [[unlikely]]
        return Qel::Detail::AllocateFromSystem(size ? size : 1, a);
    return Qel::MemoryManager::TryAllocateAligned(size ? size : 1, a);
}

inline void* AllocateAlignedOrThrow(std::size_t size, std::align_val_t alignment)
{
    void* p = AllocateAlignedOrNull(size, alignment);
    // FailOperatorNew does not return, so the pointer handed back below is never null. It gets the
    // size as asked for, without the raise from 0 to 1.
    if (!p)
        Qel::Detail::FailOperatorNew(size);
    return p;
}

} // namespace

void* operator new(std::size_t size)
{
    return Qel::Detail::AllocateFromOperatorNew(size);
}

void* operator new[](std::size_t size)
{
    return Qel::Detail::AllocateFromOperatorNew(size);
}

// The nothrow forms hand null straight to the caller and skip FailOperatorNew, which may throw or
// panic.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return AllocateOrNull(size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return AllocateOrNull(size);
}

void* operator new(std::size_t size, std::align_val_t alignment)
{
    return AllocateAlignedOrThrow(size, alignment);
}

void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return AllocateAlignedOrThrow(size, alignment);
}

void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return AllocateAlignedOrNull(size, alignment);
}

void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return AllocateAlignedOrNull(size, alignment);
}

// Each form of delete ends in the same call, which tells the two kinds of block apart by address
// and not by the current scope. A block made inside a SystemAllocationScope may therefore be
// deleted after the scope has ended.
void operator delete(void* p) noexcept
{
    Qel::Detail::DeallocateFromOperatorDelete(p);
}

void operator delete[](void* p) noexcept
{
    Qel::Detail::DeallocateFromOperatorDelete(p);
}

// The size is ignored, since the block is found from its pointer alone.
void operator delete(void* p, std::size_t) noexcept
{
    Qel::Detail::DeallocateFromOperatorDelete(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    Qel::Detail::DeallocateFromOperatorDelete(p);
}

// The language calls the nothrow forms of delete when a constructor throws after a nothrow new has
// succeeded.
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    Qel::Detail::DeallocateFromOperatorDelete(p);
}

void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    Qel::Detail::DeallocateFromOperatorDelete(p);
}

void operator delete(void* p, std::align_val_t) noexcept
{
    Qel::Detail::DeallocateFromOperatorDelete(p);
}

void operator delete[](void* p, std::align_val_t) noexcept
{
    Qel::Detail::DeallocateFromOperatorDelete(p);
}

// Neither size nor alignment is needed: aligned and plain blocks are released by the same route.
void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
    Qel::Detail::DeallocateFromOperatorDelete(p);
}

void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
    Qel::Detail::DeallocateFromOperatorDelete(p);
}

void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    Qel::Detail::DeallocateFromOperatorDelete(p);
}

void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    Qel::Detail::DeallocateFromOperatorDelete(p);
}

#endif
