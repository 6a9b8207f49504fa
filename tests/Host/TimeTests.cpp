#include "Host/Os/Time.h"

#include <gtest/gtest.h>

TEST(HostTime, CounterIsMonotonicAndSleepWaits)
{
    const uint64_t start = Host::Os::Counter();
    Host::Os::SleepMs(5);
    const uint64_t end = Host::Os::Counter();
    EXPECT_GE(end - start, Host::Os::CounterFrequency() * 5 / 1000);
}

TEST(HostTime, TheCoarseCounterFollowsTheCounterWithinATick)
{
    // It lags by up to one clock tick of the system (a few milliseconds), never leads.
    constexpr uint64_t Tick = 20'000'000; // more than any tick the system is built with
    const uint64_t coarse = Host::Os::CoarseCounter();
    const uint64_t fine = Host::Os::Counter();
    ASSERT_LE(coarse, fine);
    EXPECT_LT(fine - coarse, Tick);
    Host::Os::SleepMs(50);
    const uint64_t later = Host::Os::CoarseCounter();
    EXPECT_GE(later - coarse, 50'000'000 - Tick);
}
