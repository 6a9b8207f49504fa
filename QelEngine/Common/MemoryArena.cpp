/*
 * Divides one address range into free regions and heaps, and decides which arena a new heap goes
 * into. PlaceHeap only weighs the arenas and changes neither of them; Carve then takes the space,
 * and AddHeap enters the heap placed there. Carve checks the slot limit but leaves the heap count
 * alone, so each successful carve needs its AddHeap. HeapAt relies on the ascending order that
 * AddHeap keeps.
 */
#include "QelEngine/Common/MemoryArena.h"

#include "QelEngine/Common/MemoryHeap.h"

#include <algorithm>

namespace Qel {

void MemoryArena::SetUp(void* base, size_t size)
{
    m_base = static_cast<uint8_t*>(base);
    m_end = m_base + size;
    m_heapCount = 0;
    m_regionCount = 1;
    m_regions[0] = {m_base, size};
}

size_t MemoryArena::LargestRegion() const
{
    size_t largest = 0;
    // A region of 0x12345 bytes counts as 0x12000.
    for (int i = 0; i < m_regionCount; ++i)
        largest = std::max(largest, m_regions[i].size & ~size_t(4095));
    return largest < MinRegion ? 0 : largest;
}

void* MemoryArena::Carve(size_t size)
{
    if (m_heapCount >= MaxHeaps)
        return nullptr;
    int best = -1;
    for (int i = 0; i < m_regionCount; ++i) {
        if (m_regions[i].size >= size && (best < 0 || m_regions[i].size < m_regions[best].size))
            best = i;
    }
    if (best < 0)
        return nullptr;
    Region& region = m_regions[best];
    uint8_t* address = region.address;
    region.address += size;
    region.size -= size;
    if (region.size == 0) {
        std::copy(m_regions + best + 1, m_regions + m_regionCount, m_regions + best);
        --m_regionCount;
    }
    return address;
}

void MemoryArena::AddHeap(MemoryHeap* heap)
{
    int i = m_heapCount;
    // Higher heaps move up one slot; the slot check in Carve is what leaves room for this.
    while (i > 0 && m_heaps[i - 1] > heap) {
        m_heaps[i] = m_heaps[i - 1];
        --i;
    }
    m_heaps[i] = heap;
    ++m_heapCount;
}

MemoryHeap* MemoryArena::HeapAt(const void* p) const
{
    const auto* address = static_cast<const uint8_t*>(p);
    for (int i = m_heapCount - 1; i >= 0; --i) {
        const auto* base = reinterpret_cast<const uint8_t*>(m_heaps[i]);
        // The nearest base at or below p is the only candidate, as heaps do not overlap; past its
        // end lies a gap.
        if (address >= base)
            return address < base + m_heaps[i]->Size() ? m_heaps[i] : nullptr;
    }
    return nullptr;
}

HeapPlacement PlaceHeap(MemoryArena* const arenas[2], int kind, size_t size, uint32_t flags)
{
    HeapPlacement placement;
    MemoryArena* arena = (kind == 2 || kind == 4) ? arenas[1] : arenas[0];
    MemoryArena* other = (kind == 2 || kind == 4) ? arenas[0] : arenas[1];
    size_t region = arena->LargestRegion();
    int slots = arena->FreeSlots();
    const bool mayReduce = flags & HeapFlagMayReduce;
    // Captures by reference, so after a move it judges the other arena's region. A request of
    // 0x100000 may shrink to a region of 0x30000, since an eighth of it is 0x20000.
    auto reducible = [&] { return mayReduce && region >= MemoryArena::MinRegion && region >= size / 8; };

    if (region < size || slots == 0) {
        // Shrinking in the preferred arena comes before moving to the other one.
        if (mayReduce && slots > 0 && reducible()) {
            placement.reduced = true;
            size = region;
        } else {
            if ((kind == 3 || kind == 4) && other != arena && other->FreeSlots() > 0 &&
                other->LargestRegion() > region) {
                arena = other;
                region = arena->LargestRegion();
                slots = arena->FreeSlots();
                placement.moved = true;
            }
            if (region < size && slots > 0) {
                if (reducible()) {
                    placement.reduced = true;
                    size = region;
                } else {
                    placement.result = HeapPlacement::Result::NotEnoughSpace;
                }
            }
            if (slots == 0)
                placement.result = HeapPlacement::Result::TooManyHeaps;
        }
    }
    // Filled in on failure too, so result has to be looked at first.
    placement.arena = arena;
    placement.size = size;
    return placement;
}

} // namespace Qel
