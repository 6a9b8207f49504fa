#pragma once
// The frame clock and limiter: whole milliseconds per frame without drift against the counter,
// the frame rate of the last complete second, and the wait for the next frame at the target rate.

#include <cstdint>

namespace Qel {

// Where the frame timer reads the time and how it sleeps; tests give their own.
class FrameClock {
public:
    virtual ~FrameClock() = default;
    virtual uint64_t Counter() = 0;
    // Counts per second.
    virtual uint64_t Frequency() = 0;
    virtual void Sleep(int milliseconds) = 0;
    // A finer sleep, for the end of a frame's wait.
    virtual void SleepMicroseconds(int microseconds) = 0;
    // Gives the processor to other threads for a moment, between readings while waiting.
    virtual void Yield() = 0;

    // The host's high-resolution counter.
    static FrameClock& Host();
};

class FrameTimer {
public:
    static constexpr int DefaultFrameRate = 100;

    // A null clock is the host's. The clock must outlive the timer.
    explicit FrameTimer(FrameClock* clock = nullptr);

    // The whole milliseconds since the previous tick. What a tick leaves over is carried into the
    // next, so the sum of all results follows the counter.
    int Tick();
    // Frames of the last complete second; -1 until one second has passed.
    int GetFPS() const { return m_fps; }
    // True when a frame is due. While more than 2.2 ms of the period remain it sleeps 1 ms and
    // answers false, so that the caller keeps pumping its messages. The rest it waits out: asleep
    // until SpinMicroseconds before the frame is due (a sleep can end late, and later on a busy
    // machine), then reading the clock and yielding the processor in between.
    bool WaitForNextFrame();

    static constexpr int SpinMicroseconds = 1000;

    int GetTargetFrameRate() const { return m_targetFrameRate; }
    void SetTargetFrameRate(int framesPerSecond) { m_targetFrameRate = framesPerSecond > 0 ? framesPerSecond : 1; }

private:
    FrameClock* m_clock;
    uint64_t m_frequency;
    uint64_t m_lastTick;
    // The part of a millisecond not yet reported, in counts x 1000 (below one frequency).
    uint64_t m_carried = 0;
    uint64_t m_secondStart = 0; // 0 until the first tick
    int32_t m_framesThisSecond = 0;
    int32_t m_fps = -1;
    uint64_t m_dueCounter = 0; // the counter value at which the last wait ended
    int32_t m_targetFrameRate = DefaultFrameRate;
    bool m_dueValid = false;
};

} // namespace Qel
