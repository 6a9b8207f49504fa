#pragma once
// The C library's allocator serves what the GL driver allocates (see SystemAllocation.h). A
// software driver takes and gives back blocks of several megabytes every frame; left to its
// defaults, the allocator hands such a block back to the system at each free and takes it anew at
// the next frame, whose first writes to it then fault every page in again: frames that take many
// times the usual. KeepSystemHeapSteady has the allocator keep blocks up to tens of megabytes in
// its heap once taken, so that the process's memory settles at what its busiest frame needed.

namespace Host::Os {

// Blocks below this come from the heap rather than from a mapping of their own.
constexpr long SteadyHeapMappedBlock = 32L << 20;
// Free memory at the top of the heap is given back only beyond this.
constexpr long SteadyHeapKeptTop = 128L << 20;
// Each time the heap grows it grows by this much more than asked, so that it grows seldom.
constexpr long SteadyHeapGrowth = 16L << 20;

// Sets the C library's allocator so (once per process is enough; again does no harm). False when
// the allocator did not take the settings (another allocator, a sanitizer's).
bool KeepSystemHeapSteady();

} // namespace Host::Os
