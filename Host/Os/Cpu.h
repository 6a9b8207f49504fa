#pragma once
// Processors and the process's CPU time.

namespace Host::Os {

// Number of processors the process may run on (its affinity mask; at least 1).
int ProcessorCount();

// Seconds of CPU time (kernel plus user) that all threads of the process used so far.
double ProcessCpuSeconds();

} // namespace Host::Os
