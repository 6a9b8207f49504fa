// The heap check: walks a heap's header, free lists, bitmaps and blocks and names the first
// inconsistency it finds.

#include "QelEngine/Common/MemoryHeap.h"

namespace Qel {

using namespace HeapLayout;

namespace {

// Both pools go through the same checks; only the wording of the message differs.
inline const char* PoolText(bool small, const char* smallText, const char* commonText)
{
    return small ? smallText : commonText;
}

} // namespace

// Checks a pool's bounds before anything is read through them: CheckLists and WalkPool take origin
// and hugePiece.position as the limits of what they may follow.
const char* MemoryHeap::CheckPoolRecord(const HeapPool& pool, bool small, uint8_t* expectedOrigin) const
{
    const HugePiece& top = pool.hugePiece;
    // A pool that was not set up has a null origin, and then its top must be all zero as well.
    if (!pool.origin) {
        if (top.position || top.committed || top.committedEnd || top.reserved)
            return "SmallHeap is corrupted: pool.origin == NULL but pool.hugePiece is not zeroed";
        return nullptr;
    }
    if (pool.origin != expectedOrigin)
        return PoolText(small, "SmallPool is corrupted: origin field is wrong",
                        "CommonPool is corrupted: origin field is wrong");
    const uint8_t* end = End();
    // The top is the unused end of the pool: committed bytes from position on, then reserved ones,
    // then room for the end marker. The common pool has to reach the heap's end exactly, while the
    // small pool may stop short of it because the common pool follows. Position is where the next
    // block would start, so it has the same remainder to Granularity as every block.
    const bool topFits = top.position >= pool.origin && top.committedEnd == top.position + top.committed &&
                         (reinterpret_cast<uintptr_t>(top.position) & (Granularity - 1)) == BlockHeader &&
                         top.committedEnd + top.reserved + MarkerRoom <= end &&
                         (small || top.committedEnd + top.reserved + MarkerRoom == end);
    if (!topFits)
        return PoolText(small, "SmallPool is corrupted: hugePiece structure is wrong",
                        "CommonPool is corrupted: hugePiece structure is wrong");
    return nullptr;
}

// Follows the free lists and compares them with the counts, bins and bitmaps that the allocator
// searches by. CheckPoolRecord must have passed for this pool, and origin must not be null.
const char* MemoryHeap::CheckLists(const HeapPool& pool, bool small) const
{
    const uint8_t* low = pool.origin;
    const uint8_t* high = pool.hugePiece.position;
    // A link must lead to a block inside the used part of the pool before it is followed.
    auto inside = [low, high](const FreeBlock* f) {
        const auto* p = reinterpret_cast<const uint8_t*>(f);
        return p >= low && p + MinBlock <= high && (reinterpret_cast<uintptr_t>(p) & (Granularity - 1)) == BlockHeader;
    };
    // No list can be longer than this, as each block takes at least MinBlock bytes; it bounds the
    // walk over damaged links.
    const uint64_t maxBlocks = uint64_t(high - low) / MinBlock;
    uint64_t freeBytes = 0;
    // Sets count for one list but adds to the shared freeBytes, which after the big list and all
    // small ones have been walked is the pool's free total.
    auto walk = [&](const FreeBlock* head, uint32_t& count) -> const char* {
        count = 0;
        if (!head)
            return nullptr;
        if (!inside(head))
            return "Heap is corrupted: FreeBlock.prev field is wrong";
        if (head->prev)
            return "Heap is corrupted: FreeBlock.prev field is not NULL for first block in list";
        for (const FreeBlock* f = head; f; f = f->next) {
            if (++count > maxBlocks)
                return "Heap is corrupted: FreeBlock.prev field is wrong";
            // A free block's size field holds the bare size, so any bit outside SizeMask is
            // damage.
            if (f->size & ~SizeMask)
                return "Heap is corrupted: one of free blocks contains wrong flags";
            freeBytes += f->size;
            // The next block is checked, and its link back compared, before the loop steps to it.
            if (f->next && (!inside(f->next) || f->next->prev != f))
                return "Heap is corrupted: FreeBlock.prev field is wrong";
        }
        return nullptr;
    };

    uint32_t bigCount = 0;
    if (const char* error = walk(pool.bigBlocks, bigCount))
        return error;
    if (bigCount != pool.bigCount)
        return PoolText(small,
                        "SmallPool is corrupted: bigCount field is wrong (amount of free blocks in bigBlocks list differs)",
                        "CommonPool is corrupted: bigCount field is wrong (amount of free blocks in bigBlcoks list differs)");
    // The large blocks lie in ascending bins, each bin's first block recorded, the last one too,
    // and none larger than its bin's bound.
    {
        uint64_t seen = 0;
        uint32_t lastBin = 0;
        const FreeBlock* last = nullptr;
        bool fits = true;
        for (const FreeBlock* f = pool.bigBlocks; f && fits; last = f, f = f->next) {
            // A block below SmallLimit does not belong in this list; it gets the out-of-range bin
            // BigBins, and the test of bin < BigBins then fails before any array is indexed with
            // it.
            const uint32_t bin = f->size >= SmallLimit ? BigBinOf(f->size) : BigBins;
            // The recorded largest size is an upper bound and may exceed every block present:
            // UnlinkFree leaves it as it is while the bin still has blocks.
            fits = bin < BigBins && (!last || bin >= lastBin) && f->size <= pool.bigBinLargest[bin];
            // Where a new bin begins, its recorded block must be this very one, since InsertFree
            // puts a block at the head of its bin.
            if (fits && (!last || bin != lastBin)) {
                fits = pool.bigBins[bin] == f;
                seen |= uint64_t(1) << bin;
            }
            lastBin = bin;
        }
        for (uint32_t bin = 0; bin < BigBins && fits; ++bin) // an empty bin records no block nor size
            fits = ((seen >> bin) & 1) || (!pool.bigBins[bin] && !pool.bigBinLargest[bin]);
        // With an empty list, seen is 0 and last is null, which must match an empty map and a null
        // tail.
        if (!fits || seen != pool.bigBinMap || last != pool.bigTail)
            return PoolText(small, "SmallPool is corrupted: bigBins[] array does not correspond to bigBlocks list",
                            "CommonPool is corrupted: bigBins[] array does not correspond to bigBlocks list");
    }
    uint32_t smallCount = 0;
    for (uint32_t i = 0; i < SmallLists; ++i) {
        uint32_t count = 0;
        if (const char* error = walk(pool.smallBlocks[i], count))
            return error;
        smallCount += count;
    }
    if (smallCount != pool.smallCount)
        return PoolText(small,
                        "SmallPool is corrupted: smallCount field is wrong (amount of free blocks in smallBlocks[] array differs)",
                        "CommonPool is corrupted: smallCount field is wrong (amount of free blocks in smallBlocks[] array differs)");
    if (freeBytes != pool.freeSize)
        return PoolText(small,
                        "SmallPool is corrupted: freeSize field does not correspond to the total size of all free blocks in small pool",
                        "CommonPool is corrupted: freeSize field does not correspond to the total size of all free blocks in common pool");
    for (uint32_t i = 0; i < SmallLists; ++i) {
        // One bit per list, 32 to a word: list 37 is bit 5 of word 1. FindLarger trusts these
        // bits, so a stale one would hide free blocks or yield a null block.
        const bool bit = (pool.smallMap[i >> 5] >> (i & 31)) & 1;
        if (bit != (pool.smallBlocks[i] != nullptr))
            return PoolText(small, "SmallPool is corrupted: smallMap[] array does not correspond to smallBlocks[] array",
                            "CommonPool is corrupted: smallMap[] array does not correspond to smallBlocks[] array");
    }
    for (uint32_t w = 0; w < SmallLists / 32; ++w) {
        const bool bit = (pool.smallMapMap >> w) & 1;
        if (bit != (pool.smallMap[w] != 0))
            return PoolText(small, "SmallPool is corrupted: smallMapMap field does not correspond to smallMap[] array",
                            "CommonPool is corrupted: smallMapMap field does not correspond to smallMap[] array");
    }
    // CarveTop and ReturnToTop write the marker anew each time the top moves, so it must stand
    // exactly at position.
    if (Word(pool.hugePiece.position) != PoolEndMarker)
        return PoolText(small, "SmallPool is corrupted: POOL_END_MARKER is missing",
                        "CommonPool is corrupted: POOL_END_MARKER is missing");
    return nullptr;
}

// Steps through the pool's blocks in address order, from origin to the top, checking each header
// against the kind of block before it. The totals found must match the pool's fields, and the
// pool's whole span is added to accounted.
const char* MemoryHeap::WalkPool(const HeapPool& pool, bool small, size_t& accounted) const
{
    enum class Kind { None, Used, Free, Filler };
    Kind before = Kind::None;
    uint32_t usedCount = 0, fillerCount = 0, freeCount = 0;
    uint64_t freeBytes = 0, usedBytes = 0;
    const uint8_t* const top = pool.hugePiece.position;
    const uint8_t* b = pool.origin;
    const char* const sizeMismatch = "Heap is corrupted: field heapSize differs from the total size of all blocks in heap";
    while (b < top) {
        const uint32_t w = Word(b);
        uint32_t size;
        // The used bit is tested first because a used block may carry FillerBit too, meaning that
        // a filler stands in front of it. FillerBit without UsedBit marks the filler itself, and a
        // free block has neither.
        if (w & UsedBit) {
            size = w & SizeMask;
            // The lower bound keeps the walk moving, and the upper one keeps it from stepping past
            // the top.
            if (size < MinBlock || size > uint64_t(top - b))
                return sizeMismatch;
            // A block that a thread cache holds carries the tag of a live cache in its heap field.
            const uint32_t distance = static_cast<uint32_t>(b - Base());
            const uint32_t field = HeapField(b);
            // The field normally holds the block's distance from the heap's base. In a cached
            // block the tag is XORed into it, so another XOR with the distance gives the tag back.
            // Without an m_cacheOwners function every difference is an error.
            if (field != distance &&
                !(((field ^ distance) & CacheOwnerBit) && m_cacheOwners && m_cacheOwners(field ^ distance)))
                return "UsedBlock is corrupted: heap field is wrong";
            // Both flags must agree with what was just passed. Behind a filler, PrevFreeBit has to
            // be clear here: a free block further in front is recorded in the filler's own header.
            if (bool(w & FillerBit) != (before == Kind::Filler) || bool(w & PrevFreeBit) != (before == Kind::Free))
                return "UsedBlock is corrupted: wrong block type before the block";
            if (w & FillerBit) {
                // The filler's last word repeats its header, so alignment and offset can be read
                // from just in front of the used block. It is the data address plus the offset
                // that is aligned: with log 8 and offset 0x40, data at 0x10C0 passes, since 0x1100
                // is a multiple of 256.
                const uint32_t filler = Word(b - 4);
                const uint32_t alignment = 1u << ((filler >> FillerLogShift) & 0xF);
                const uint32_t offset = (filler >> FillerOffsetShift) & 0x3FF;
                if ((reinterpret_cast<uintptr_t>(b) + BlockHeader + offset) & (alignment - 1))
                    return "Heap is corrupted: align or offset fields of FillerBlock don't correspond to real data alignment of UsedBlock";
            }
            ++usedCount;
            usedBytes += size;
            before = Kind::Used;
        } else if (w & FillerBit) {
            // A filler's word also holds the alignment and offset, hence a size mask of its own.
            size = w & FillerSizeMask;
            if (size < Granularity || size > uint64_t(top - b))
                return sizeMismatch;
            if (before == Kind::Filler || bool(w & PrevFreeBit) != (before == Kind::Free))
                return "FillerBlock is corrupted: wrong block type before the block";
            // PrevFreeBit is left out of the comparison because SetPrevFree changes only the first
            // word, so the copy at the end may be out of date.
            if ((Word(b + size - 4) | PrevFreeBit) != (w | PrevFreeBit))
                return "FillerBlock is corrupted: sizeFlags field repetition mismatch";
            const uint32_t log2 = (w >> FillerLogShift) & 0xF;
            if (log2 < 2 || log2 > 12)
                return "FillerBlock is corrupted: align field is wrong";
            if (w & FillerUnexpectedBits)
                return "FillerBlock is corrupted: sizeFlags field contains unexpected bits";
            ++fillerCount;
            // Fillers count as used bytes, as Place adds them to usedSize along with their block.
            usedBytes += size;
            before = Kind::Filler;
        } else {
            size = reinterpret_cast<const FreeBlock*>(b)->size;
            if (size & ~SizeMask)
                return "FreeBlock corrupted: block contains wrong flags";
            if (size < MinBlock || size > uint64_t(top - b))
                return sizeMismatch;
            // Two free neighbours would have been merged by Free, and a filler must be followed by
            // its used block.
            if (before == Kind::Free || before == Kind::Filler)
                return "FreeBlock is corrupted: wrong block type before the block";
            // Free steps back over a free predecessor by this trailing size, so a wrong copy would
            // lead it to a false block start.
            if (Word(b + size - 4) != size)
                return "FreeBlock is corrupted: sizeFlags field repetition mismatch";
            ++freeCount;
            freeBytes += size;
            before = Kind::Free;
        }
        b += size;
    }
    // A free block that reaches the top is given back to it and never stays listed, so the last
    // block has to be a used one.
    if (before == Kind::Free || before == Kind::Filler)
        return "Heap pool is corrupted: there is unexpected free or filler block at the end of pool";
    if (b != top)
        return sizeMismatch;
    // The free blocks met by address must be as many as the lists hold, which reveals a block
    // missing from its list.
    if (usedCount != pool.usedCount || fillerCount != pool.fillerCount || freeCount != pool.bigCount + pool.smallCount)
        return PoolText(small, "SmallPool is corrupted: *count fields don't correspond to real amount of blocks in the pool",
                        "CommonPool is corrupted: *count fields don't correspond to real amount of blocks in the pool");
    if (freeBytes != pool.freeSize)
        return PoolText(small, "SmallPool is corrupted: freeSize field does not correspond to real amount of free blocks in the pool",
                        "CommonPool is corrupted: freeSize field does not correspond to real amount of free blocks in the pool");
    if (usedBytes != pool.usedSize)
        return PoolText(small, "SmallPool is corrupted: usedSize field does not correspond to real amount of used blocks in the pool",
                        "CommonPool is corrupted: usedSize field does not correspond to real amount of used blocks in the pool");
    // Adds up to the pool's whole span, used part, top and marker room, for the comparison in
    // Check.
    accounted += MarkerRoom + freeBytes + usedBytes + pool.hugePiece.committed + pool.hugePiece.reserved;
    return nullptr;
}

// Returns null for a sound heap, else the message of the first check that fails. The order
// matters: bounds first, then the lists, then the blocks, each stage relying on the one before.
// The heap must not change meanwhile.
const char* MemoryHeap::Check() const
{
    if (m_self != this)
        return "Heap handle is wrong or heap is corrupted";
    // AllocateRun may leave headers inside a run to be written later by FinishRun, and until then
    // WalkPool would read stale words. A thread that calls this with a run of its own unfinished
    // would wait forever.
    AwaitFinishedRuns();
    if (m_firstMagic != FirstMagic || m_secondMagic != SecondMagic || (m_marker & ~UntrackedBit))
        return "Memory heap header is corrupted";
    uint8_t* const start = Base() + HeaderSize();
    if (const char* error = CheckPoolRecord(m_smallPool, true, start))
        return error;
    // The common pool starts right behind the small pool's span, or behind the header when there
    // is no small pool. The small pool's record is checked first because its numbers are used
    // here.
    uint8_t* const commonOrigin =
        m_smallPool.origin ? m_smallPool.hugePiece.committedEnd + m_smallPool.hugePiece.reserved + MarkerRoom : start;
    if (const char* error = CheckPoolRecord(m_commonPool, false, commonOrigin))
        return error;
    for (const HeapPool* pool : {&m_smallPool, &m_commonPool}) {
        if (pool->origin) {
            if (const char* error = CheckLists(*pool, pool == &m_smallPool))
                return error;
        }
    }
    size_t accounted = HeaderSize();
    for (const HeapPool* pool : {&m_smallPool, &m_commonPool}) {
        if (pool->origin) {
            if (const char* error = WalkPool(*pool, pool == &m_smallPool, accounted))
                return error;
        }
    }
    // Header and pools together must fill the heap without a gap or an overlap.
    if (accounted != m_heapSize)
        return "Heap is corrupted: field heapSize differs from the total size of all blocks in heap";
    return nullptr;
}

} // namespace Qel
