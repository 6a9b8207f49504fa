// Usage and leak reports of the memory manager, and the end of the untracked phase.

#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/MemoryManager.h"
#include "QelEngine/Common/MemoryManagerDetail.h"
#include "QelEngine/Common/SpinLock.h"
#include "QelEngine/Common/StringUtils.h"
#include "QelEngine/Common/Utils.h"

#include <algorithm>
#include <charconv>
#include <cinttypes>
#include <cstdlib>
#include <cstring>

namespace Qel {

namespace {

constexpr uint32_t MaxLeaksPerPool = 50;
constexpr uint32_t MaxLeakBytesShown = 32;

struct LeakEntry {
    const void* address;
    uint32_t size;
    uint8_t firstBytes[MaxLeakBytesShown];
};

struct LeakList {
    LeakEntry entries[2 * MaxLeaksPerPool];
    uint32_t count;
};

constinit SpinLockByte g_trackingLock{0};
constinit bool g_tracking = false;

// Test and set under the tracking lock; the lock is not held afterwards, so that the warning
// below may reach code that calls StartTrackingMemoryLeaks in turn.
bool FirstTrackingCall()
{
    SpinLockGuard guard(g_trackingLock);
    const bool first = !g_tracking;
    g_tracking = true;
    return first;
}

// "%.2f" without the C locale's say in the decimal separator.
std::string FixedTwo(double value)
{
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, 2);
    return std::string(buffer, result.ptr);
}

void LogLeaks(const char* name, const LeakList& list, uint32_t usedBlocks)
{
    uint64_t total = 0;
    for (uint32_t i = 0; i < list.count; ++i)
        total += list.entries[i].size;
    Warning(Sprintf("memory leaks detected in heap \"%s\": total %" PRIu64 " bytes in %u block(s)\n", name, total,
                    list.count));
    for (uint32_t i = 0; i < list.count; ++i) {
        const LeakEntry& leak = list.entries[i];
        Error(Sprintf("<  Block #%u: address: 0x%08" PRIXPTR ", size: %u bytes. First bytes:\n", i + 1,
                      reinterpret_cast<uintptr_t>(leak.address), leak.size));
        const uint32_t shown = std::min(leak.size, MaxLeakBytesShown);
        for (uint32_t row = 0; row < shown; row += 16) {
            std::string hex, text;
            for (uint32_t j = row; j < std::min(shown, row + 16); ++j) {
                const uint8_t byte = leak.firstBytes[j];
                hex += Sprintf(" %02X", byte);
                text += byte < 32 ? '.' : static_cast<char>(byte);
            }
            Error(Sprintf("<   %-48s   <%s>\n", hex.c_str(), text.c_str()));
        }
    }
    if (usedBlocks > 2 * MaxLeaksPerPool)
        Trace("Report is incomplete! Not all leaks are shown.\n");
}

void ReportHeap(MemoryHeap* heap, bool leaks, bool usage)
{
    MemoryHeap* const safeHeap = MemoryManager::GetSafeHeap();
    Detail::MemoryLockGuard lock;
    if (const char* failure = heap->Check()) {
        const std::string name = heap->Name();
        lock.Release();
        Warning(Sprintf("failed to generate report for heap \"%s\"\n", name.c_str()));
        Warning(Sprintf("heap check failed: %s\n", failure));
        return;
    }
    HeapStatistics stats = heap->Statistics();
    uint64_t cachedBytes;
    uint32_t cachedBlocks;
    Detail::CachedInHeap(heap, cachedBytes, cachedBlocks);
    stats.allocatedBytes -= cachedBytes;
    stats.freeBytes += cachedBytes + uint64_t(cachedBlocks) * HeapLayout::BlockHeader;
    stats.usedBlocks -= cachedBlocks;
    LeakList* list = nullptr;
    bool walkedPastCount = false;
    if (leaks) {
        // The list lives in "SafeHeap" and is taken out of its own report. The first bytes are
        // copied now: once the lock is gone, the blocks may be freed by other threads.
        list = static_cast<LeakList*>(safeHeap->Allocate(sizeof(LeakList)));
        if (list) {
            list->count = 0;
            // The heap's own count of its used blocks (cached ones among them, and the list when
            // it lies in this heap): like the walk, it holds still while the lock is held.
            const uint32_t heapUsedBlocks = heap->UsedBlocks();
            // Blocks that thread caches hold are passed over without taking a leak's place.
            const uint32_t walked = heap->ForEachTrackedBlock(MaxLeaksPerPool, [&](void* block, size_t size) {
                if (block == list || Detail::IsCachedBlock(block, size))
                    return false;
                LeakEntry& leak = list->entries[list->count++];
                leak.address = block;
                leak.size = static_cast<uint32_t>(size);
                std::memcpy(leak.firstBytes, block, std::min<size_t>(size, MaxLeakBytesShown));
                return true;
            });
            walkedPastCount = walked > heapUsedBlocks;
        }
    }
    const std::string name = heap->Name();
    lock.Release();

    // The walk is checked against the heap's count alone. The caches' counts and their blocks'
    // marks are kept by their threads without the lock, and a thread taking a block from its
    // cache meanwhile leaves it counted as cached and unmarked at once: the figures below may be
    // off by such blocks, which does not make the heap corrupted.
    if (walkedPastCount)
        QEL_PANIC("Memory heap is probably corrupted");
    if (usage) {
        Trace(Sprintf("\nUsage report for memory heap \"%s\":\n", name.c_str()));
        Trace(Sprintf("  Overall heap size: %zu Kb\n", stats.heapSize / 1024));
        Trace(Sprintf("  Currently allocated: %zu bytes in %u block(s)\n", stats.allocatedBytes, stats.usedBlocks));
        Trace(Sprintf("  Currently free: %zu bytes in %u block(s)\n", stats.freeBytes, stats.freeBlocks + 1));
        Trace(Sprintf("  Current fragmentation (small/common pool): %s / %s\n", FixedTwo(stats.fragmentation[0]).c_str(),
                      FixedTwo(stats.fragmentation[1]).c_str()));
    }
    if (list) {
        if (list->count > 0)
            LogLeaks(name.c_str(), *list, stats.usedBlocks);
        Detail::MemoryLockGuard again;
        safeHeap->Free(list);
    }
}

} // namespace

void MemoryManager::Report(MemoryHeap* heap, bool leaks, bool usage)
{
    if (!leaks && !usage)
        return;
    Detail::EnsureMemorySystem();
    if (heap) {
        ReportHeap(heap == CrtHeap ? GetCrtHeap() : heap, leaks, usage);
        return;
    }
    MemoryHeap* heaps[2 * MemoryArena::MaxHeaps];
    int count;
    {
        Detail::MemoryLockGuard lock;
        count = Detail::CollectHeaps(heaps);
    }
    for (int i = 0; i < count; ++i) {
        if (heaps[i] != GetCrtHeap())
            ReportHeap(heaps[i], leaks, usage);
    }
}

namespace Detail {
void ExitTimeMemoryReport()
{
    MemoryManager::Report(nullptr, true, false);
}
} // namespace Detail

void StartTrackingMemoryLeaks()
{
    if (!FirstTrackingCall())
        return;
    Detail::EnsureMemorySystem();
    MemoryHeap* safeHeap = MemoryManager::GetSafeHeap();
    size_t bytes;
    uint32_t blocks;
    {
        Detail::MemoryLockGuard lock;
        bytes = safeHeap->AllocatedBytes();
        blocks = safeHeap->UsedBlocks();
    }
    if (bytes > 0 && (bytes > 2048 || blocks > 64) && !Win32::IsRunningInQelStudio())
        Warning(Sprintf("untracked memory allocations were detected before entering main(): total %zu bytes in %u "
                        "block(s).\n    Check if there are any global objects which allocate memory in their "
                        "constructors or during their lifetime.\n    You should call StartTrackingMemoryLeaks() "
                        "function in their constructors or initialize them another way\n",
                        bytes, blocks));
    {
        Detail::MemoryLockGuard lock;
        safeHeap->SetMarker(0);
    }
    std::atexit(&Detail::ExitTimeMemoryReport);
}

} // namespace Qel
