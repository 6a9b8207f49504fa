#pragma once
// Crashes: the signals of a faulting or aborting thread, turned into a call of one handler.

namespace Host::Os {

// What crashed: a bad memory access, bad arithmetic, an illegal instruction, a bus error or an
// abort.
enum class CrashKind { Segmentation, Arithmetic, IllegalInstruction, Bus, Abort };

// Runs on the crashing thread, inside the signal: it may only do what is safe there (no locks
// that the crashed code may hold) and must end the process.
using CrashHandler = void (*)(CrashKind kind);

// Installs the handler for every crash signal and gives the calling thread an alternate signal
// stack, so that its stack overflowing is still reported. False when the system refused.
bool InstallCrashHandler(CrashHandler handler);
// Puts the system's default actions back.
void RemoveCrashHandler();

} // namespace Host::Os
