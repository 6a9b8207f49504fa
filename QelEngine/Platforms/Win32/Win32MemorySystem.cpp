#include "QelEngine/Platforms/Win32/Win32MemorySystem.h"

#include "QelEngine/Common/MemoryArena.h"

#include "Host/Os/Process.h"
#include "Host/Os/VirtualMemory.h"

#include <string_view>

namespace Qel::Win32 {

namespace {
constexpr size_t StudioReservation = 0x40000000; // inside the scene tool
constexpr size_t GameReservation = 0x19000000;
} // namespace

// The program-file test of Win32::IsRunningInQelStudio, made without allocating: the memory
// system starts on the first allocation of the process.
bool RunsInsideSceneTool()
{
    static constexpr std::string_view StudioName = "QelStudio.exe";
    char path[4096];
    const std::string_view program(path, Host::Os::ProgramPath(path, sizeof path));
    return program.size() > StudioName.size() + 1 && program.ends_with(StudioName);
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
