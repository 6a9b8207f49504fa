#pragma once
// One heap of the memory manager: a header at the start of a contiguous range of reserved address
// space, followed by an optional small-block pool and the common pool. Blocks carry boundary tags,
// so freeing coalesces with both neighbours in constant time; free blocks below SmallLimit bytes
// sit in exact-size lists found through a two-level bitmap, larger ones in one list per pool,
// ordered by size bins of a quarter of a power of two each, whose first blocks a bitmap finds and
// whose largest size each bin bounds.
// Each pool grows upward from its top, committing address space in steps.
//
// Layout on this 64-bit platform: every block starts 8 bytes past a multiple of 16 and has a size
// that is a multiple of 16, so the user data behind the 8-byte header is 16-aligned.
//   UsedBlock:   u32 sizeFlags (size + UsedBit [+ FillerBit] [+ UntrackedBit] [+ PrevFreeBit]),
//                u32 distance back to the heap header (the heap field), user data. While a thread
//                cache of the memory manager holds the block, the heap field carries the cache's
//                owner tag mixed into the distance, which sets CacheOwnerBit.
//   FreeBlock:   prev pointer, next pointer, u32 size; the last u32 repeats the size.
//   FillerBlock: alignment padding in front of an aligned UsedBlock: u32 sizeFlags (size in bits
//                2-11 + FillerBit + log2 alignment in bits 14-17 + offset in bits 18-27
//                [+ PrevFreeBit]); the last u32 repeats it.
//
// The heap takes no lock: the memory manager calls it under its own lock.

#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace Host::Os {
class PagesAhead;
}

namespace Qel {

namespace HeapLayout {
constexpr uint32_t FirstMagic = 0xA56AA95A;
constexpr uint32_t SecondMagic = 0x5459CA65;
constexpr uint32_t PoolEndMarker = 0x3FFFFFFE;

constexpr uint32_t UsedBit = 1u;
constexpr uint32_t FillerBit = 2u;
constexpr uint32_t UntrackedBit = 0x40000000u;
constexpr uint32_t PrevFreeBit = 0x80000000u;
// Set in a used block's heap field (distance ^ owner tag) while a thread cache holds the block; no
// heap reaches 2 GiB, so a distance never has it.
constexpr uint32_t CacheOwnerBit = 0x80000000u;
constexpr uint32_t SizeMask = 0x3FFFFFFCu;
constexpr uint32_t FillerSizeMask = 0xFFCu;
constexpr uint32_t FillerLogShift = 14;
constexpr uint32_t FillerOffsetShift = 18;
constexpr uint32_t FillerUnexpectedBits = (1u << 12) | (1u << 13) | (1u << 28) | (1u << 29);

constexpr uint32_t Granularity = 16;    // block sizes are multiples of it
constexpr uint32_t BlockHeader = 8;     // sizeFlags and heap distance
constexpr uint32_t MinBlock = 32;       // room for a free block's links, size and end tag
constexpr uint32_t MinAlignment = 16;
constexpr uint32_t MaxAlignment = 4096;
constexpr uint32_t MaxOffset = 1023;
constexpr uint32_t SmallLists = 1024;
constexpr uint32_t SmallLimit = SmallLists * Granularity; // exact-size lists below this
constexpr uint32_t BigBins = 64;        // size bins of the large blocks' list, SmallLimit and up
constexpr uint32_t RunPieceLimit = 0x80000; // a run of large blocks takes at most this much of the top at once
constexpr uint32_t MarkerRoom = 8;      // behind each pool's top: the end marker
constexpr uint32_t SmallPoolFirstCommit = 32768 + MarkerRoom;
constexpr uint32_t CommonPoolFirstCommit = 0x40000 + MarkerRoom;
constexpr uint32_t CommitSlack = 0x80000;
constexpr size_t MaxRequest = 0x3FFF0000; // larger requests cannot be described by a block size

// Block size of a request of size bytes (at most MaxRequest): header added, rounded up, at least
// the smallest block.
constexpr uint32_t BlockSizeFor(size_t size)
{
    const auto d = static_cast<uint32_t>((size + BlockHeader + Granularity - 1) & ~size_t(Granularity - 1));
    return d < MinBlock ? MinBlock : d;
}

// The bin of a free block of size bytes (at least SmallLimit): four to each power of two.
constexpr uint32_t BigBinOf(uint32_t size)
{
    static_assert(SmallLimit == 1u << 14, "the first bin starts at the small limit");
    const int log = std::bit_width(size) - 1; // 14 to 29
    return static_cast<uint32_t>((log - 14) * 4) + ((size >> (log - 2)) & 3);
}

// The 32-bit word of a block's header, tag or free-list entry at p.
inline uint32_t& Word(uint8_t* p)
{
    return *reinterpret_cast<uint32_t*>(p);
}

inline uint32_t Word(const uint8_t* p)
{
    return *reinterpret_cast<const uint32_t*>(p);
}
} // namespace HeapLayout

// Heap flags (shared with the memory manager's heap creation).
enum HeapFlags : uint32_t {
    HeapFlagMayReduce = 1,
    HeapFlagBestFit = 2,  // best fit for large blocks and a small-block pool
    HeapFlagFirstFit = 4, // no small-block pool, first fit
    HeapFlagQuiet = 8,    // no warning when the heap was moved or reduced
};

struct FreeBlock {
    FreeBlock* prev;
    FreeBlock* next;
    uint32_t size;
};

// The pool's top: the first unused byte and what lies above it.
struct HugePiece {
    uint8_t* position;
    uint32_t committed;     // bytes committed from the position on
    uint8_t* committedEnd;  // position + committed
    uint32_t reserved;      // bytes above committedEnd (and its end marker) not committed yet
};

struct HeapPool {
    uint8_t* origin; // null when the pool does not exist
    FreeBlock* bigBlocks; // the large free blocks, their bins in ascending order
    FreeBlock* bigTail;   // the last of them
    FreeBlock* bigBins[HeapLayout::BigBins]; // the first block of each bin in bigBlocks
    uint32_t bigBinLargest[HeapLayout::BigBins]; // no block of bin b is larger (0 for an empty bin)
    uint64_t bigBinMap;   // bit b set when bin b is not empty
    FreeBlock* smallBlocks[HeapLayout::SmallLists];
    uint32_t smallMap[HeapLayout::SmallLists / 32];
    uint32_t smallMapMap;
    HugePiece hugePiece;
    uint32_t bigCount;
    uint32_t smallCount;
    uint32_t usedCount;
    uint32_t fillerCount;
    uint32_t freeSize;
    uint32_t usedSize;   // used blocks and fillers
    uint32_t fillerSize; // bytes of fillers (part of usedSize)
};

// Counts of one heap, gathered under the manager's lock.
struct HeapStatistics {
    size_t heapSize;
    size_t allocatedBytes;
    size_t freeBytes;
    uint32_t usedBlocks;
    uint32_t freeBlocks; // listed free blocks of both pools
    double fragmentation[2]; // small, common
};

class MemoryHeap {
public:
    // Bytes of the header, padded so that the first pool starts 8 bytes past a multiple of 16.
    static size_t HeaderSize();
    // The smallest heap that can be initialised.
    static size_t MinimumSize() { return HeaderSize() + 2 * HeapLayout::MarkerRoom; }

    // Clears the header at base and records the heap's size and address (the header's first
    // page must be committed already). The caller then calls Initialise.
    static MemoryHeap* Place(void* base, size_t heapSize);

    // The message of a commit the system refused: memory, not the heap, is short.
    static constexpr const char* CommitFailed = "Failed to commit system memory";

    // Sets up header and pools; panics when the heap is too small or the first commits fail.
    void Initialise(const char* name, uint32_t alignment, uint32_t flags, uint32_t smallPoolShare);
    // The same, but returns the panic's message instead (null on success), for callers that must
    // release a lock before they panic.
    const char* TryInitialise(const char* name, uint32_t alignment, uint32_t flags, uint32_t smallPoolShare);

    // A pointer aligned to alignment once offset is added, or null. Alignment 0 means the heap's.
    // marker is stamped into the block (the heap's own marker when ~0u).
    void* Allocate(size_t size, uint32_t alignment = 0, uint32_t offset = 0, uint32_t marker = ~0u);
    // Up to count blocks of size bytes each at the heap's alignment, into out; returns how many.
    // Where a free block or the top has room for several, they are laid out side by side at once.
    // With headersLater (and more than none given), only the first and last block of each such
    // piece get their headers; FinishRun must write the others' before the blocks are used. The
    // heap waits for it before it walks its blocks.
    uint32_t AllocateRun(size_t size, uint32_t count, void** out, bool headersLater = false);
    // Writes the headers that AllocateRun left to the caller, for the blocks it returned in their
    // order; called once for every such run of one block or more. Needs no lock: nobody else
    // reaches those headers until the blocks are handed out.
    void FinishRun(void* const* blocks, uint32_t count, size_t size);
    void Free(void* pointer);
    // Frees count blocks; runs of neighbours next to each other in the list are given back whole.
    void FreeRun(void* const* pointers, uint32_t count);
    // Grows or shrinks the block in place; false when it cannot grow there.
    bool Resize(void* pointer, size_t newSize);

    static size_t UsableSize(const void* pointer);
    static void BlockAlignment(const void* pointer, uint32_t& alignment, uint32_t& offset);
    static uint32_t BlockMarker(const void* pointer);
    // True when an alignment filler precedes the block.
    static bool HasFiller(const void* pointer)
    {
        return *reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(pointer) - HeapLayout::BlockHeader) &
               HeapLayout::FillerBit;
    }
    // The heap named by a used block's header (not verified; a block in a thread cache names none).
    static MemoryHeap* HeapOfBlock(const void* pointer);
    // A used block's heap field, read in one load: owners of cached blocks write it without the lock.
    static uint32_t HeapField(const uint8_t* block)
    {
        return std::atomic_ref<const uint32_t>(*reinterpret_cast<const uint32_t*>(block + 4)).load(std::memory_order_relaxed);
    }

    size_t AllocatedBytes() const;
    size_t FreeBytes() const;
    HeapStatistics Statistics() const;

    // Walks the whole heap; null when it is consistent, else the first inconsistency found.
    const char* Check() const;

    // Calls visit(userPointer, usableSize) for the used blocks of each pool that do not carry the
    // untracked marker, in address order, until visit has kept maxPerPool of the pool (it tells
    // whether it kept the block); returns how many were visited.
    template <class Visit>
    uint32_t ForEachTrackedBlock(uint32_t maxPerPool, Visit&& visit) const;

    // The heap handle is valid only when the header points to itself; panics otherwise.
    void Verify() const;
    bool IsValid() const { return m_self == this && m_firstMagic == HeapLayout::FirstMagic; }
    // True when pointer lies in the used part of one of the pools (below the top).
    bool ContainsBlockPointer(const void* pointer) const;

    // Mirrors of both pools' committed ends, kept up to date by every commit from now on, for
    // readers that do not hold the manager's lock (null for a pool without mirror).
    void SetCommitMirrors(std::atomic<uint8_t*>* small, std::atomic<uint8_t*>* common);
    // What the pools have committed above their tops, and from now on what they commit beyond the
    // block being carved, is handed to helper to be brought into memory off the allocating thread, and each pool commits its next step while it
    // still has half a step committed above its top, so that the helper is done with it before
    // blocks reach it (null: commits as they are needed, their pages faulted in by their first
    // writer). The helper must outlive the heap's use.
    void SetPagesAhead(Host::Os::PagesAhead* helper);

    // Tells the check which owner tags in a used block's heap field name a live thread cache
    // (called under the manager's lock); without it, every tag is a corrupted heap field.
    using CacheOwnerTest = bool (*)(uint32_t owner);
    void SetCacheOwners(CacheOwnerTest isLiveOwner) { m_cacheOwners = isLiveOwner; }

    const char* Name() const { return m_name; }
    size_t Size() const { return m_heapSize; }
    uint32_t Alignment() const { return m_alignment; }
    uint32_t Flags() const { return m_flags; }
    uint32_t Marker() const { return m_marker; }
    void SetMarker(uint32_t marker) { m_marker = marker; }
    const HeapPool& SmallPool() const { return m_smallPool; }
    const HeapPool& CommonPool() const { return m_commonPool; }
    uint32_t UsedBlocks() const { return m_smallPool.usedCount + m_commonPool.usedCount; }

private:
    MemoryHeap() = delete;

    uint8_t* Base() const { return reinterpret_cast<uint8_t*>(const_cast<MemoryHeap*>(this)); }
    uint8_t* End() const { return Base() + m_heapSize; }
    HeapPool& PoolOf(const uint8_t* block);

    // Whether the top has size bytes, committing them if need be; with a helper, what lies beyond
    // the first touched bytes of them is brought in off this thread.
    bool TopProvide(HeapPool& pool, uint32_t size, uint32_t touched = ~0u);
    uint8_t* CarveTop(HeapPool& pool, uint32_t size);
    void ReturnToTop(HeapPool& pool, uint8_t* start);
    // Commits bytes more above the pool's top; with a helper, it brings in what lies beyond the
    // carving of carved bytes from the top that follows.
    bool Commit(HeapPool& pool, uint32_t bytes, uint32_t carved = 0);

    void InsertFree(HeapPool& pool, uint8_t* block, uint32_t size);
    void UnlinkFree(HeapPool& pool, FreeBlock* block);
    FreeBlock* FindLarger(const HeapPool& pool, uint32_t request) const;
    FreeBlock* FindBig(HeapPool& pool, uint32_t request);
    // A free block of at least request bytes; from the top, fromTop bytes when it has them (a run,
    // which passes over blocks of exactly one granule more).
    uint8_t* TakeSmall(uint32_t request, HeapPool*& from, uint32_t& blockSize, uint32_t fromTop = 0);
    uint8_t* TakeBig(uint32_t request, HeapPool*& from, uint32_t& blockSize, uint32_t fromTop = 0);
    void* Place(HeapPool& pool, uint8_t* block, uint32_t blockSize, uint32_t dataSize, uint32_t alignment,
                uint32_t offset, uint32_t marker);

    // Waits until every run allocated with headersLater is finished; under the manager's lock, so
    // that no new one starts.
    void AwaitFinishedRuns() const;

    const char* CheckPoolRecord(const HeapPool& pool, bool small, uint8_t* expectedOrigin) const;
    const char* CheckLists(const HeapPool& pool, bool small) const;
    const char* WalkPool(const HeapPool& pool, bool small, size_t& accounted) const;

    uint32_t m_firstMagic;
    MemoryHeap* m_self;
    uint32_t m_heapSize;
    const char* m_name;
    uint32_t m_alignment;
    uint32_t m_flags;
    uint32_t m_marker;
    HeapPool m_smallPool;
    HeapPool m_commonPool;
    uint32_t m_secondMagic;
    char m_nameStorage[48]; // the heap keeps its own copy of the name
    std::atomic<uint8_t*>* m_commitMirror[2];
    Host::Os::PagesAhead* m_pagesAhead;
    CacheOwnerTest m_cacheOwners;
    std::atomic<uint32_t> m_unfinishedRuns; // runs whose headers FinishRun has yet to write
};

template <class Visit>
uint32_t MemoryHeap::ForEachTrackedBlock(uint32_t maxPerPool, Visit&& visit) const
{
    AwaitFinishedRuns();
    uint32_t visited = 0;
    for (const HeapPool* pool : {&m_smallPool, &m_commonPool}) {
        if (!pool->origin)
            continue;
        uint32_t kept = 0;
        for (uint8_t* b = pool->origin; b < pool->hugePiece.position && kept < maxPerPool;) {
            const uint32_t w = *reinterpret_cast<const uint32_t*>(b);
            uint32_t size;
            if (w & HeapLayout::UsedBit) {
                size = w & HeapLayout::SizeMask;
                if (!(w & HeapLayout::UntrackedBit)) {
                    if (visit(static_cast<void*>(b + HeapLayout::BlockHeader), size - HeapLayout::BlockHeader))
                        ++kept;
                    ++visited;
                }
            } else if (w & HeapLayout::FillerBit) {
                size = w & HeapLayout::FillerSizeMask;
            } else {
                size = reinterpret_cast<const FreeBlock*>(b)->size;
            }
            if (size == 0)
                break;
            b += size;
        }
    }
    return visited;
}

} // namespace Qel
