#include "QelEngine/Platforms/Win32/Win32MemorySystem.h"

#include "QelEngine/Common/MemoryArena.h"

#include "Host/Os/VirtualMemory.h"

namespace Qel::Win32 {

namespace {
constexpr size_t StudioReservation = 0x40000000; // inside the scene tool
constexpr size_t GameReservation = 0x19000000;
} // namespace

// The scene tool does not exist on this platform, so the program never runs inside it.
bool RunsInsideSceneTool()
{
    return false;
}

size_t MemorySystemReservation()
{
    return RunsInsideSceneTool() ? StudioReservation : GameReservation;
}

const char* StartMemorySystem(MemoryArena& arena)
{
    const size_t size = MemorySystemReservation();
    void* base = Host::Os::ReserveAddressSpace(size);
    if (!base)
        return "Failed to allocate system memory";
    arena.SetUp(base, size);
    return nullptr;
}

} // namespace Qel::Win32
