#pragma once
// A reserved range of address space divided into heaps: up to MaxHeaps heaps in ascending address
// order and up to MaxRegions free regions. Constant-initialisable; it is set up before main.

#include <cstddef>
#include <cstdint>

namespace Qel {

class MemoryHeap;

class MemoryArena {
public:
    static constexpr int MaxHeaps = 16;
    static constexpr int MaxRegions = 18;
    static constexpr size_t MinRegion = 0x10000;

    struct Region {
        uint8_t* address;
        size_t size;
    };

    // Takes over [base, base + size) as one free region.
    void SetUp(void* base, size_t size);

    bool IsSetUp() const { return m_base != nullptr; }
    int FreeSlots() const { return MaxHeaps - m_heapCount; }
    // The largest free region rounded down to 4096 bytes; regions below MinRegion count as none.
    size_t LargestRegion() const;

    // Takes size bytes from the smallest free region that holds them and records the heap at its
    // start; null when no region holds them or no slot is left. Commits nothing.
    void* Carve(size_t size);
    // Enters the heap that was placed at the address Carve returned.
    void AddHeap(MemoryHeap* heap);

    bool Contains(const void* p) const { return p >= m_base && p < m_end; }
    // The heap whose range holds p, or null.
    MemoryHeap* HeapAt(const void* p) const;
    int HeapCount() const { return m_heapCount; }
    MemoryHeap* Heap(int i) const { return m_heaps[i]; }

private:
    uint8_t* m_base = nullptr;
    uint8_t* m_end = nullptr;
    int m_heapCount = 0;
    MemoryHeap* m_heaps[MaxHeaps] = {};
    int m_regionCount = 0;
    Region m_regions[MaxRegions] = {};
};

// Where a new heap goes: the outcome of weighing the arenas of a heap kind against the request.
struct HeapPlacement {
    enum class Result { Ok, NotEnoughSpace, TooManyHeaps };
    Result result = Result::Ok;
    MemoryArena* arena = nullptr;
    size_t size = 0;
    bool moved = false;
    bool reduced = false;
};

// Chooses the arena and size of a heap of the given kind (1: first arena, 2: second, 3: first with
// the second as fall-back, 4: second with the first as fall-back) and normalised size.
HeapPlacement PlaceHeap(MemoryArena* const arenas[2], int kind, size_t size, uint32_t flags);

} // namespace Qel
