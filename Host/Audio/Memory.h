#pragma once
// The mixer's allocator: the user's memory hooks plus an atomic count of the bytes in use.

#include "Host/Audio/Callbacks.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace Host::Audio {

class Memory {
public:
    explicit Memory(const MemoryHooks& hooks);

    void* Allocate(size_t size);
    void* Reallocate(void* block, size_t oldSize, size_t newSize);
    void Free(void* block, size_t size);
    size_t BytesInUse() const { return m_inUse.load(std::memory_order_relaxed); }

private:
    MemoryHooks m_hooks;
    std::atomic<size_t> m_inUse{0};
};

// An owned block of `T` from a Memory; keeps the Memory alive as long as the block.
template <class T>
class Block {
public:
    Block() = default;
    // An empty block when memory runs out or `count` elements would not fit in a size_t.
    Block(std::shared_ptr<Memory> memory, size_t count) : m_memory(std::move(memory))
    {
        if (count > kMaxCount)
            return;
        m_data = static_cast<T*>(m_memory->Allocate(count * sizeof(T)));
        m_count = m_data ? count : 0;
    }
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
    Block(Block&& other) noexcept { *this = std::move(other); }
    Block& operator=(Block&& other) noexcept
    {
        if (this != &other) {
            Reset();
            m_memory = std::move(other.m_memory);
            m_data = other.m_data;
            m_count = other.m_count;
            other.m_data = nullptr;
            other.m_count = 0;
        }
        return *this;
    }
    ~Block() { Reset(); }

    // Grows or shrinks the block, keeping its contents; false (block unchanged) when memory runs out.
    bool Resize(size_t count)
    {
        if (count > kMaxCount || !m_memory)
            return false;
        void* grown = m_memory->Reallocate(m_data, m_count * sizeof(T), count * sizeof(T));
        if (!grown && count)
            return false;
        m_data = static_cast<T*>(grown);
        m_count = count;
        return true;
    }
    void Reset()
    {
        if (m_data)
            m_memory->Free(m_data, m_count * sizeof(T));
        m_data = nullptr;
        m_count = 0;
    }

    T* data() const { return m_data; }
    size_t size() const { return m_count; }
    explicit operator bool() const { return m_data != nullptr; }

private:
    static constexpr size_t kMaxCount = SIZE_MAX / sizeof(T);

    std::shared_ptr<Memory> m_memory;
    T* m_data = nullptr;
    size_t m_count = 0;
};

} // namespace Host::Audio
