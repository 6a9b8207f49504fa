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

// Gives a reserved range back to the system.
void ReleaseAddressSpace(void* address, size_t size);

} // namespace Host::Os
