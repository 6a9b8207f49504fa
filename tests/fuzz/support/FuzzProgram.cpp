// What every fuzz target's process sets up before its first input, besides the program's heaps
// (tests/QelEngine/Common/TestProgramHeap.cpp, linked into every target as into the test
// programs): limits that keep one input's work within the run's per-input timeout, whatever and
// however much of it the input asks for.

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
        // The cap is an emitter's, and an input may hold many: 36 emitters of 20,000 particles in
        // 3,500 bytes of scene took forty seconds. All the emitters of an input keep two emitters'
        // worth between them (an input's tree and its clone are gone before the next input), so
        // that an input's particles cost what two emitters' would however many emitters it holds;
        // an emitter that finds them taken emits no more and warns, and moves and draws what it has.
        Qel::ParticleEmitter::SetTotalParticleLimit(2 * Qel::ParticleEmitter::MaxParticles / 10);
    }
};

FuzzProgram g_fuzzProgram;

} // namespace
