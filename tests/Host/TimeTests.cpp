#include "Host/Os/Time.h"

#include <gtest/gtest.h>

TEST(HostTime, CounterIsMonotonicAndSleepWaits)
{
    const uint64_t start = Host::Os::Counter();
    Host::Os::SleepMs(5);
    const uint64_t end = Host::Os::Counter();
    EXPECT_GE(end - start, Host::Os::CounterFrequency() * 5 / 1000);
}
