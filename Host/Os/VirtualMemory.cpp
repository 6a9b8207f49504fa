#include "Host/Os/VirtualMemory.h"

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
    const uintptr_t begin = reinterpret_cast<uintptr_t>(address) & ~(page - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(address) + size + page - 1) & ~(page - 1);
    return ::mprotect(reinterpret_cast<void*>(begin), end - begin, PROT_READ | PROT_WRITE) == 0;
}

void ReleaseAddressSpace(void* address, size_t size)
{
    if (address)
        ::munmap(address, size);
}

} // namespace Host::Os
