#pragma once
// The C library's allocator serves what the GL driver allocates (see SystemAllocation.h). A
// software driver takes and gives back blocks of several megabytes every frame; left to its
// defaults, the allocator hands such a block back to the system at each free and takes it anew at
// the next frame, whose first writes to it then fault every page in again: frames that take many
// times the usual. KeepSystemHeapSteady has the allocator keep blocks up to tens of megabytes in
// its heap once taken, so that the process's memory settles at what its busiest frame needed.
// WarmSystemHeap has a helper thread fault in the heap's first pages before the driver needs them.

#include <cstddef>
#include <future>

namespace Host::Os {

// Blocks below this come from the heap rather than from a mapping of their own.
constexpr long SteadyHeapMappedBlock = 32L << 20;
// Free memory at the top of the heap is given back only beyond this.
constexpr long SteadyHeapKeptTop = 128L << 20;
// Each time the heap grows it grows by this much more than asked, so that it grows seldom.
constexpr long SteadyHeapGrowth = 16L << 20;
// The heaps the allocator keeps at most: the main one and one that the other threads share.
constexpr int SteadyHeapArenas = 2;

// Sets the C library's allocator so (once per process is enough; again does no harm). False when
// the allocator did not take the settings (another allocator, a sanitizer's).
bool KeepSystemHeapSteady();

// What the GL device warms when it first opens: about what the driver's blocks take while it
// loads, makes the first screen's textures and draws the first frame.
constexpr size_t SteadyHeapWarmed = size_t(24) << 20;
// One block from the heap: a larger one would be mapped on its own and given back when freed.
static_assert(SteadyHeapWarmed < size_t(SteadyHeapMappedBlock));

// Takes a block of that many bytes (below SteadyHeapMappedBlock) from the calling thread's heap
// and has a helper thread write each of its pages once and free it. Kept in the heap by the
// settings of KeepSystemHeapSteady, the block then serves the caller's next blocks with pages
// already in memory, instead of each first write faulting a page in on the caller's thread (on a
// virtual machine as costly as the writing). The future is ready once the block is back in the
// heap. Nothing to do (and a ready future) for zero bytes or a block the heap cannot give.
std::future<void> WarmSystemHeap(size_t bytes);

} // namespace Host::Os
