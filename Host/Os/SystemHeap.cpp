#include "Host/Os/SystemHeap.h"

#include <malloc.h>

namespace Host::Os {

bool KeepSystemHeapSteady()
{
    // Setting the mapping threshold fixes it: the C library otherwise moves it and the trim
    // threshold with the blocks freed, and gives the heap's top back whenever it passes the latter.
    bool taken = mallopt(M_MMAP_THRESHOLD, int(SteadyHeapMappedBlock)) != 0;
    taken = mallopt(M_TRIM_THRESHOLD, int(SteadyHeapKeptTop)) != 0 && taken;
    taken = mallopt(M_TOP_PAD, int(SteadyHeapGrowth)) != 0 && taken;
    return taken;
}

} // namespace Host::Os
