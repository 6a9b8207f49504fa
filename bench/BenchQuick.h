#pragma once
// The test suite runs every benchmark to its end once, quickly, so that one that no longer runs is
// seen the day it stops: with QEL_BENCH_QUICK set in the environment each measures a frame or two
// of every case. Its figures mean nothing then.

#include <cstdlib>

namespace Bench {

inline bool Quick()
{
    static const bool quick = std::getenv("QEL_BENCH_QUICK") != nullptr;
    return quick;
}

// A count of the full run, or of a quick one.
template <class T>
T Scaled(T full, T quick)
{
    return Quick() ? quick : full;
}

} // namespace Bench
