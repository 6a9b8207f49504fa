#pragma once
// The timing table of the undo benchmarks: steps timed one by one on the wall clock, in
// milliseconds, with the time of the whole run of them, and the line of the memory a history holds.

#include "BenchSupport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace Bench {

struct StepTimes {
    std::vector<double> steps;
    double total = 0.0;

    // 0 without steps.
    double Median() const { return steps.empty() ? 0.0 : Bench::Median(steps); }
    double Worst() const { return steps.empty() ? 0.0 : *std::max_element(steps.begin(), steps.end()); }
};

// Runs step(0) to step(count - 1), timing each and the whole.
template <class Step>
void TimeSteps(StepTimes& times, int count, Step step)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < count; ++i) {
        const Clock::time_point at = Clock::now();
        step(i);
        times.steps.push_back(std::chrono::duration<double, std::milli>(Clock::now() - at).count());
    }
    times.total = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// What the history of so many actions grew the process's resident memory and its peak by.
inline void PrintHistoryMemory(double growthKb, long peakGrowthKb, int actions)
{
    std::printf("  history: resident growth %.0f KB, peak growth %ld KB, %.0f bytes per action\n", growthKb,
                peakGrowthKb, growthKb * 1024.0 / actions);
}

} // namespace Bench
