#pragma once
// Short-lived memory for one frame's render list: a pointer bump through a list of 16384-byte
// blocks that are kept and rewound when the last user releases. Not locked: main thread only.

#include <cstddef>
#include <vector>

namespace Qel {

class ScrapMemory {
public:
    static constexpr size_t BlockSize = 16384;

    ScrapMemory() = default;
    ~ScrapMemory();
    ScrapMemory(const ScrapMemory&) = delete;
    ScrapMemory& operator=(const ScrapMemory&) = delete;

    // Size rounded up to 4 bytes; more than BlockSize is an assertion failure.
    void* Allocate(size_t size);
    // Ends one use; the last release rewinds to the first block.
    void Release();
    // Ends that many uses at once.
    void Release(int uses);

    size_t BlockCount() const { return m_blocks.size(); }
    size_t CurrentBlock() const { return m_current; }
    size_t Offset() const { return m_offset; }
    int UseCount() const { return m_uses; }

    // The instance that serves the render list.
    static ScrapMemory& Global();

private:
    std::vector<char*> m_blocks;
    size_t m_current = 0;
    size_t m_offset = 0;
    int m_uses = 0;
};

} // namespace Qel
