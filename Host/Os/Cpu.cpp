#include "Host/Os/Cpu.h"

#include <cerrno>
#include <sched.h>
#include <time.h>
#include <unistd.h>

namespace Host::Os {

int ProcessorCount()
{
    // The processors the process may run on (taskset, a container's share). The mask must hold
    // every processor the kernel may have: it grows until it does.
    for (int size = 1024; size <= (1 << 16); size *= 2) {
        cpu_set_t* mask = CPU_ALLOC(size);
        if (!mask)
            break;
        const size_t bytes = CPU_ALLOC_SIZE(size);
        const bool asked = sched_getaffinity(0, bytes, mask) == 0;
        const bool tooSmall = !asked && errno == EINVAL;
        const int allowed = asked ? CPU_COUNT_S(bytes, mask) : 0;
        CPU_FREE(mask);
        if (allowed > 0)
            return allowed;
        if (!tooSmall)
            break;
    }
    long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? static_cast<int>(n) : 1;
}

double ProcessCpuSeconds()
{
    timespec ts{};
    if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts) != 0)
        return 0.0;
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

} // namespace Host::Os
