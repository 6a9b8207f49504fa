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

// Brings the pages covering [address, address + size) of a readable and writable private range
// into memory, ready to be written, without changing what they hold: their first writes then fault
// nothing. False when the system cannot (a range not mapped so, or a system without the means).
bool BringInPages(void* address, size_t size);

// Gives a reserved range back to the system.
void ReleaseAddressSpace(void* address, size_t size);

} // namespace Host::Os
