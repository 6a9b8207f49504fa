// Test programs and fuzz targets have no engine entry point. Like it, they make "Common" the
// default heap, and they do so before any other static constructor, so that test registration
// (and any other static state) is served from it.

#include "QelEngine/Common/MemoryHeap.h"
#include "QelEngine/Common/MemoryManager.h"

namespace {

struct CommonHeap {
    CommonHeap()
    {
        Qel::MemoryManager::CreateHeap(3, 0x12C00000, "Common", 4,
                                       Qel::HeapFlagMayReduce | Qel::HeapFlagBestFit | Qel::HeapFlagQuiet, 20);
    }
};

__attribute__((init_priority(101))) CommonHeap g_commonHeap;

} // namespace
