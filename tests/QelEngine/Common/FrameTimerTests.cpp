// The frame timer on a clock the test moves: whole milliseconds without drift, the frame rate of
// the last complete second, and the wait for the next frame.

#include "ApplicationTestSupport.h"

#include "QelEngine/Common/FrameTimer.h"

#include <cstdint>
#include <vector>

namespace FrameTimerTests {

using Qel::FrameTimer;
using QelTest::ManualClock;

TEST(FrameTimer, TicksReportWholeMillisecondsAndCarryTheRest)
{
    ManualClock clock;
    FrameTimer timer(&clock);
    clock.now += 15'500'000; // 15.5 ms
    EXPECT_EQ(timer.Tick(), 15);
    clock.now += 15'500'000;
    EXPECT_EQ(timer.Tick(), 16);
    clock.now += 999'999;
    EXPECT_EQ(timer.Tick(), 0);
    clock.now += 1;
    EXPECT_EQ(timer.Tick(), 1);
    // A long pause comes through whole.
    clock.now += 10'000'000'000ull;
    EXPECT_EQ(timer.Tick(), 10000);
}

// Summed over many frames the ticks follow the counter exactly, also for counter frequencies that
// are not a multiple of 1000 (a carry kept in whole counts would lose time there).
TEST(FrameTimer, TheSumOfTicksFollowsTheCounterWithoutDrift)
{
    for (uint64_t frequency : {1'000'000'000ull, 3'579'545ull, 1'193'182ull, 10'000'000ull}) {
        SCOPED_TRACE(frequency);
        ManualClock clock;
        clock.frequency = frequency;
        FrameTimer timer(&clock);
        const uint64_t start = clock.now;
        uint64_t sum = 0;
        uint64_t step = frequency / 97 + 13;
        for (int i = 0; i < 5000; ++i) {
            clock.now += step + uint64_t(i % 7) * 31;
            sum += uint64_t(timer.Tick());
        }
        EXPECT_EQ(sum, (clock.now - start) * 1000 / frequency);
    }
}

TEST(FrameTimer, FramesPerSecondIsKnownAfterTheFirstWholeSecond)
{
    ManualClock clock;
    FrameTimer timer(&clock);
    EXPECT_EQ(timer.GetFPS(), -1);
    timer.Tick(); // the first tick starts the second and is not counted
    for (int i = 0; i < 99; ++i) {
        clock.AdvanceMs(10);
        timer.Tick();
    }
    EXPECT_EQ(timer.GetFPS(), -1);
    clock.AdvanceMs(10); // reaches the end of the second: this tick closes it
    timer.Tick();
    EXPECT_EQ(timer.GetFPS(), 99);
    for (int i = 0; i < 50; ++i) {
        clock.AdvanceMs(20);
        timer.Tick();
    }
    EXPECT_EQ(timer.GetFPS(), 49);
}

TEST(FrameTimer, WaitingSleepsWhileMoreThanTwoMillisecondsRemainThenSleepsToTheLastMillisecond)
{
    ManualClock clock;
    clock.busyStep = 50'000; // each busy read moves the clock 0.05 ms
    FrameTimer timer(&clock);
    const uint64_t last = clock.now;
    // 10 ms period: 1 ms sleeps until 2.2 ms or less remain.
    int falses = 0;
    while (!timer.WaitForNextFrame())
        ++falses;
    EXPECT_EQ(falses, 8);
    EXPECT_EQ(clock.sleeps, std::vector<int>(8, 1));
    // Then it sleeps once more, to 1 ms before the frame is due, and reads the clock through the
    // last millisecond giving the processor away between readings.
    ASSERT_EQ(clock.fineSleeps.size(), 1u);
    EXPECT_GT(clock.fineSleeps[0], 0);
    EXPECT_LE(clock.fineSleeps[0], 1200);
    EXPECT_GE(clock.yields, 19);
    EXPECT_LE(clock.yields, 20) << "1 ms of 0.05 ms readings";
    EXPECT_GE(clock.now, last + 10'000'000);
    EXPECT_LT(clock.now, last + 10'100'000);
    // The next tick takes the moment the wait ended, not a later reading.
    const uint64_t ended = clock.now;
    clock.now += 3'000'000;
    EXPECT_EQ(timer.Tick(), int((ended - last) / 1'000'000));

    // A frame that is already late is due at once.
    clock.sleeps.clear();
    clock.now += 25'000'000;
    EXPECT_TRUE(timer.WaitForNextFrame());
    EXPECT_TRUE(clock.sleeps.empty());

    timer.SetTargetFrameRate(50);
    timer.Tick();
    clock.now += 15'000'000;
    EXPECT_FALSE(timer.WaitForNextFrame()); // 5 ms of the 20 ms period remain

    // With less than the last millisecond left there is nothing to sleep through.
    clock.now += 3'200'000; // 0.7 ms remain at the next reading
    clock.fineSleeps.clear();
    clock.yields = 0;
    EXPECT_TRUE(timer.WaitForNextFrame());
    EXPECT_TRUE(clock.fineSleeps.empty());
    EXPECT_GT(clock.yields, 0);
}

} // namespace FrameTimerTests
