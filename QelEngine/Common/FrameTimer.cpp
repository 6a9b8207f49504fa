#include "QelEngine/Common/FrameTimer.h"

#include "Host/Os/Time.h"

namespace Qel {

namespace {

class HostClock final : public FrameClock {
public:
    uint64_t Counter() override { return Host::Os::Counter(); }
    uint64_t Frequency() override { return Host::Os::CounterFrequency(); }
    void Sleep(int milliseconds) override { Host::Os::SleepMs(milliseconds); }
    void SleepMicroseconds(int microseconds) override { Host::Os::SleepUs(microseconds); }
    void Yield() override { Host::Os::YieldThread(); }
};

} // namespace

FrameClock& FrameClock::Host()
{
    static HostClock clock;
    return clock;
}

FrameTimer::FrameTimer(FrameClock* clock) : m_clock(clock ? clock : &FrameClock::Host())
{
    m_frequency = m_clock->Frequency();
    if (m_frequency == 0)
        m_frequency = 1;
    m_lastTick = m_clock->Counter();
}

int FrameTimer::Tick()
{
    uint64_t now;
    if (m_dueValid) {
        now = m_dueCounter;
        m_dueValid = false;
    } else {
        now = m_clock->Counter();
    }
    const uint64_t elapsed = now - m_lastTick;
    m_lastTick = now;

    // Milliseconds = (elapsed x 1000 + carried) / frequency, the remainder carried on. Keeping the
    // remainder in counts x 1000 loses nothing when the frequency is not a multiple of 1000 (a
    // carry kept in whole counts modulo frequency / 1000 drops up to a millisecond a second there).
    const uint64_t whole = elapsed / m_frequency;
    const uint64_t scaled = (elapsed % m_frequency) * 1000 + m_carried;
    const uint64_t milliseconds = whole * 1000 + scaled / m_frequency;
    m_carried = scaled % m_frequency;

    if (m_secondStart == 0) {
        m_secondStart = now;
    } else if (now < m_secondStart + m_frequency) {
        ++m_framesThisSecond;
    } else {
        // The tick that closes a second is not counted.
        m_secondStart += m_frequency;
        m_fps = m_framesThisSecond;
        m_framesThisSecond = 0;
    }
    return milliseconds > uint64_t(INT32_MAX) ? INT32_MAX : int(milliseconds);
}

bool FrameTimer::WaitForNextFrame()
{
    const uint64_t period = m_frequency / uint64_t(m_targetFrameRate);
    uint64_t now = m_clock->Counter();
    const uint64_t due = m_lastTick + period;
    if (now - m_lastTick < period) {
        if (due - now > m_frequency * 22 / 10000) {
            m_clock->Sleep(1);
            return false;
        }
        const uint64_t spin = m_frequency * SpinMicroseconds / 1000000;
        if (due - now > spin) {
            m_clock->SleepMicroseconds(int((due - now - spin) * 1000000 / m_frequency));
            now = m_clock->Counter();
        }
        while (now < due) {
            m_clock->Yield();
            now = m_clock->Counter();
        }
    }
    m_dueCounter = now;
    m_dueValid = true;
    return true;
}

} // namespace Qel
