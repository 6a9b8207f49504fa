#pragma once
// The platform side of the memory manager: the one reservation of address space behind its arena.

#include <cstddef>

namespace Qel {
class MemoryArena;
}

namespace Qel::Win32 {

// Reserves the address space (1 GiB inside the scene tool, else 400 MiB) and sets the arena up
// over it. Returns the panic message on failure, else null. Called once, under the manager's lock.
const char* StartMemorySystem(MemoryArena& arena);

// True when the program runs inside the scene tool; safe before the memory system is up.
bool RunsInsideSceneTool();

// Bytes of address space the memory system reserves.
size_t MemorySystemReservation();

} // namespace Qel::Win32
