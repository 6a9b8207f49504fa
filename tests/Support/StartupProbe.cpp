// A program that starts as the engine's programs do: the classes register during static
// initialisation, then main creates the "Common" heap as the entry point does. (The test programs
// create "Common" before anything else, so they cannot show what a normal start logs.)
//
// With the argument "report" it then lists the tracked blocks of "SafeHeap", where the class
// registrations allocated.

#include "QelEngine/Common/MemoryHeap.h"
#include "QelEngine/Common/MemoryManager.h"
#include "QelEngine/Common/Scene.h"

#include <cstring>

// Naming the classes links their registrations in.
[[maybe_unused]] static const Qel::ClassInfo* const g_classes[] = {&Qel::Scene::StaticClassInfo()};

int main(int argc, char** argv)
{
    Qel::MemoryManager::CreateHeap(3, 0x12C00000, "Common", 4,
                                   Qel::HeapFlagMayReduce | Qel::HeapFlagBestFit | Qel::HeapFlagQuiet, 20);
    if (argc > 1 && std::strcmp(argv[1], "report") == 0)
        Qel::MemoryManager::Report(Qel::MemoryManager::GetSafeHeap(), true, false);
    return 0;
}
