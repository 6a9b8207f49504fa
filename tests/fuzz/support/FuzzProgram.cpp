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
        // Every frame moves each live particle: an input plays up to two hundred frames of its
        // tree and its clone (the markers, the controls), and 20,000 particles of one emitter took
        // four seconds of processor time in this build, past the run's ten seconds an input on a
        // busy machine. A tenth of them still reaches the cap, its warnings and the drawing.
        Qel::ParticleEmitter::SetParticleLimit(Qel::ParticleEmitter::MaxParticles / 10);
    }
};

FuzzProgram g_fuzzProgram;

} // namespace
