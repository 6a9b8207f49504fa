// What every fuzz target's process sets up before its first input, besides the program's heaps
// (tests/QelEngine/Common/TestProgramHeap.cpp, linked into every target as into the test
// programs): limits that keep one input's work within the run's per-input timeout.

#include "QelEngine/Common/ParticleEmitter.h"

namespace {

struct FuzzProgram {
    FuzzProgram()
    {
        // An emitter's first update simulates its TimeShift at once: a minute of 20,000 particles
        // takes most of a minute in a sanitized build. A second of it still runs every path.
        Qel::ParticleEmitter::SetTimeShiftLimit(1.0f);
    }
};

FuzzProgram g_fuzzProgram;

} // namespace
