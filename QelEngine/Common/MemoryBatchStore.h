#pragma once
// Batches of freed blocks that the thread caches pass on to one another. A cache whose list of a
// size is full leaves half of it here, and one whose list is empty takes a whole batch back: a few
// instructions under the memory manager's lock, where giving the blocks back to the heap and
// taking them out again does the heap's work on every one of them. A thread that frees what
// another makes thus feeds that thread's refills directly. A batch is a list linked through its
// blocks' first words, ending in null; the store keeps its head and its count. The memory manager
// calls it under its lock; HasRoom may be asked without.

#include <atomic>
#include <cstdint>

namespace Qel {

template <uint32_t Classes, uint32_t Slots>
class MemoryBatchStore {
public:
    struct Batch {
        void* head;
        uint32_t count;
    };

    // Whether a batch of class cls would be taken now (a hint without the lock).
    bool HasRoom(uint32_t cls) const { return m_used[cls].load(std::memory_order_relaxed) < Slots; }

    // Keeps a batch of count blocks; false when the class has no room left.
    bool Put(uint32_t cls, void* head, uint32_t count)
    {
        const uint32_t used = m_used[cls].load(std::memory_order_relaxed);
        if (used == Slots)
            return false;
        m_batches[cls][used] = {head, count};
        m_blocks[cls] += count;
        m_used[cls].store(static_cast<uint8_t>(used + 1), std::memory_order_relaxed);
        return true;
    }

    // The batch of class cls kept last, or one with null head when there is none.
    Batch Take(uint32_t cls)
    {
        const uint32_t used = m_used[cls].load(std::memory_order_relaxed);
        if (used == 0)
            return {nullptr, 0};
        const Batch batch = m_batches[cls][used - 1];
        m_blocks[cls] -= batch.count;
        m_used[cls].store(static_cast<uint8_t>(used - 1), std::memory_order_relaxed);
        return batch;
    }

    // Blocks of class cls kept.
    uint32_t Blocks(uint32_t cls) const { return m_blocks[cls]; }

private:
    static_assert(Slots > 0 && Slots < 256);
    Batch m_batches[Classes][Slots]{};
    uint32_t m_blocks[Classes]{};
    std::atomic<uint8_t> m_used[Classes]{};
};

} // namespace Qel
