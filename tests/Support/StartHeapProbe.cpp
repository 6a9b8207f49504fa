// The main of a program's start probe: the program's own objects and libraries, linked as the
// program links them, with this main in place of the engine's entry point. It prints what the
// program's static initialisation left of "SafeHeap", at the point where the entry point would
// make the program's own heap:
//
//   SafeHeap: <bytes> bytes in <blocks> blocks in use, <bytes> bytes free

#include "QelEngine/Common/MemoryHeap.h"
#include "QelEngine/Common/MemoryManager.h"

#include <cstdio>

int main()
{
    Qel::MemoryHeap* safeHeap = Qel::MemoryManager::GetSafeHeap();
    std::printf("SafeHeap: %zu bytes in %u blocks in use, %zu bytes free\n",
                Qel::MemoryManager::GetHeapAllocateSize(safeHeap), safeHeap->UsedBlocks(),
                Qel::MemoryManager::GetHeapFreeSize(safeHeap));
    return 0;
}
