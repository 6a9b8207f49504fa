/*
 * Passes allocations to the user's hooks or the C library and keeps a byte total, which stays
 * right only if callers give back each block's size.
 */
#include "Host/Audio/Memory.h"

#include <cstdlib>

namespace Host::Audio {

Memory::Memory(const MemoryHooks& hooks) : m_hooks(hooks)
{
    // One missing hook replaces all three, so blocks are not freed by another allocator.
    if (!m_hooks.alloc || !m_hooks.realloc || !m_hooks.free)
        m_hooks = MemoryHooks{&std::malloc, &std::realloc, &std::free};
}

void* Memory::Allocate(size_t size)
{
    // malloc(0) may return null, which would look like failure, so one byte is requested.
    void* block = m_hooks.alloc(size ? size : 1);
    if (block)
        m_inUse.fetch_add(size, std::memory_order_relaxed);
    return block;
}

void* Memory::Reallocate(void* block, size_t oldSize, size_t newSize)
{
    if (!block)
        return Allocate(newSize);
    void* grown = m_hooks.realloc(block, newSize ? newSize : 1);
    if (grown) {
        m_inUse.fetch_add(newSize, std::memory_order_relaxed);
        m_inUse.fetch_sub(oldSize, std::memory_order_relaxed);
    }
    return grown;
}

void Memory::Free(void* block, size_t size)
{
    if (!block)
        return;
    m_hooks.free(block);
    m_inUse.fetch_sub(size, std::memory_order_relaxed);
}

} // namespace Host::Audio
