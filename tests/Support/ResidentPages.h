#pragma once
// How many pages of a range are not in memory, as the system says without their being touched.

#include "Host/Os/VirtualMemory.h"

#include <cstddef>
#include <cstdint>
#include <sys/mman.h>
#include <vector>

namespace GameTest {

// Pages covering [begin, begin + bytes) not in memory; all of them when the range is not mapped.
inline size_t PagesOut(const void* begin, size_t bytes)
{
    const size_t page = Host::Os::PageSize();
    const uintptr_t first = reinterpret_cast<uintptr_t>(begin) & ~(page - 1);
    const size_t pages = (reinterpret_cast<uintptr_t>(begin) + bytes - first + page - 1) / page;
    std::vector<unsigned char> in(pages);
    if (::mincore(reinterpret_cast<void*>(first), pages * page, in.data()) != 0)
        return pages;
    size_t out = 0;
    for (const unsigned char p : in)
        out += (p & 1) == 0;
    return out;
}

} // namespace GameTest
