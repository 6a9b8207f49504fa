/*
 * Reserves address ranges without access, opens pages of them for reading and writing, and
 * populates pages ahead of their first write. CommitMemory and BringInPages widen a byte range
 * outward to whole pages, so neighbours on the edge pages are affected too. When populating fails
 * with EINVAL, a one-page probe tells a missing feature from an unsuitable range.
 */
#include "Host/Os/VirtualMemory.h"

#include <cerrno>
#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

namespace Host::Os {

size_t PageSize()
{
    static const size_t pageSize = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    return pageSize;
}

void* ReserveAddressSpace(size_t size)
{
    void* p = ::mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

bool CommitMemory(void* address, size_t size)
{
    const uintptr_t page = PageSize();
    // With 4096-byte pages, address 0x1234 and size 0x1000 give begin 0x1000 and end 0x3000, two
    // pages. The mask needs a page size that is a power of two.
    const uintptr_t begin = reinterpret_cast<uintptr_t>(address) & ~(page - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(address) + size + page - 1) & ~(page - 1);
    return ::mprotect(reinterpret_cast<void*>(begin), end - begin, PROT_READ | PROT_WRITE) == 0;
}

namespace {

// Whether the system brings a page of memory of our own in on request.
bool SystemBringsPagesIn()
{
    // Asked once and kept for the process, on a fresh writable page so that the range itself
    // cannot be the reason for a failure.
    static const bool able = [] {
        const size_t page = PageSize();
        void* probe = ::mmap(nullptr, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (probe == MAP_FAILED)
            return true; // no answer: the caller's range says
        const bool done = ::madvise(probe, page, MADV_POPULATE_WRITE) == 0;
        ::munmap(probe, page);
        return done;
    }();
    return able;
}

} // namespace

PagesBroughtIn BringInPages(void* address, size_t size)
{
    const uintptr_t page = PageSize();
    const uintptr_t begin = reinterpret_cast<uintptr_t>(address) & ~(page - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(address) + size + page - 1) & ~(page - 1);
    // Equal for zero bytes at a page boundary; zero bytes inside a page still cover that page.
    if (begin == end)
        return PagesBroughtIn::All;
    if (::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE) == 0)
        return PagesBroughtIn::All;
    // Systems before the means answer EINVAL, but so do others for a range not writable.
    return errno == EINVAL && !SystemBringsPagesIn() ? PagesBroughtIn::Unsupported : PagesBroughtIn::Refused;
}

PagesBroughtIn BringInPagesPiecewise(void* address, size_t size)
{
    const auto begin = reinterpret_cast<uintptr_t>(address);
    const uintptr_t end = begin + size;
    for (uintptr_t at = begin; at < end; at += BroughtInAtOnce) {
        // The last piece is cut to what remains: 600 KiB goes as 256, 256 and 88 KiB.
        const size_t bytes = end - at < BroughtInAtOnce ? end - at : BroughtInAtOnce;
        const PagesBroughtIn answer = BringInPages(reinterpret_cast<void*>(at), bytes);
        if (answer != PagesBroughtIn::All)
            return answer;
    }
    return PagesBroughtIn::All;
}

void ReleaseAddressSpace(void* address, size_t size)
{
    if (address)
        ::munmap(address, size);
}

} // namespace Host::Os
