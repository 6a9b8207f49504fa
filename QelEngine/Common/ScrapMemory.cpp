/*
 * Hands out memory by moving an offset through equal blocks and counts every allocation as one
 * use. Once all uses are released, the position returns to the first block and the blocks already
 * made are filled again.
 */
#include "QelEngine/Common/ScrapMemory.h"

#include "QelEngine/Common/Log.h"

namespace Qel {

ScrapMemory::~ScrapMemory()
{
    for (char* block : m_blocks)
        delete[] block;
}

void* ScrapMemory::Allocate(size_t size)
{
    if (m_blocks.empty())
        m_blocks.push_back(new char[BlockSize]);
    size = (size + 3) & ~size_t(3);
    QEL_ASSERT(size <= BlockSize);
    // The remainder of the block stays unused until the rewind.
    if (m_offset + size > BlockSize) {
        ++m_current;
        m_offset = 0;
        if (m_current == m_blocks.size())
            m_blocks.push_back(new char[BlockSize]);
    }
    void* p = m_blocks[m_current] + m_offset;
    m_offset += size;
    ++m_uses;
    return p;
}

void ScrapMemory::Release()
{
    Release(1);
}

void ScrapMemory::Release(int uses)
{
    if (uses == 0)
        return;
    QEL_ASSERT(uses > 0 && uses <= m_uses);
    m_uses -= uses;
    if (m_uses == 0) {
        m_current = 0;
        m_offset = 0;
    }
}

ScrapMemory& ScrapMemory::Global()
{
    static ScrapMemory instance;
    return instance;
}

} // namespace Qel
