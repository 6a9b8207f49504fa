#pragma once
// Address space: reserving ranges without backing them, committing pages of them on demand.

#include <cstddef>

namespace Host::Os {

// Size of a memory page. Safe to call before main.
size_t PageSize();

// Reserves size bytes of address space that cannot be touched until committed; null on failure.
void* ReserveAddressSpace(size_t size);

// Makes the pages covering [address, address + size) readable and writable. Returns false when
// the system refuses.
bool CommitMemory(void* address, size_t size);

// What BringInPages did.
enum class PagesBroughtIn {
    All,         // every page of the range is in memory, ready to be written
    Refused,     // the system stopped at a page not mapped, or not mapped writable
    Unsupported, // the system cannot bring pages in without their being touched
};

// Has the system bring the pages covering [address, address + size) into memory ready to be
// written, without writing or reading them from this process: what they hold is unchanged, and a
// range that is not (or no longer) mapped is an answer, never a fault. Pages before the first
// refused one may have come in.
PagesBroughtIn BringInPages(void* address, size_t size);

// BringInPages a piece of BroughtInAtOnce bytes at a time, so that another thread's mapping,
// unmapping or committing of memory, which waits while the system brings pages in, never waits for
// a whole large range; stops at the first piece not brought in whole.
constexpr size_t BroughtInAtOnce = size_t(256) << 10;
PagesBroughtIn BringInPagesPiecewise(void* address, size_t size);

// Gives a reserved range back to the system.
void ReleaseAddressSpace(void* address, size_t size);

} // namespace Host::Os
