#include "Host/Audio/StreamWorker.h"

#include <algorithm>
#include <chrono>

namespace Host::Audio {

StreamWorker::~StreamWorker()
{
    {
        std::lock_guard lock(m_lock);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void StreamWorker::Add(std::shared_ptr<StreamReader> reader)
{
    {
        std::lock_guard lock(m_lock);
        m_readers.push_back(std::move(reader));
        m_poked = true;
        if (!m_thread.joinable())
            m_thread = std::thread(&StreamWorker::Run, this);
    }
    m_wake.notify_all();
}

void StreamWorker::Wake()
{
    {
        std::lock_guard lock(m_lock);
        m_poked = true;
    }
    m_wake.notify_all();
}

void StreamWorker::Nudge()
{
    m_nudged.store(true, std::memory_order_release);
    m_wake.notify_all();
}

void StreamWorker::Run()
{
    // Idle, the thread sleeps until the first ring wants filling: a quarter of a second of sound
    // at a time, not a poll every few milliseconds. Pokes and nudges wake it sooner; the longest
    // sleep bounds how late a chore can be when a nudge slips in just before the thread sleeps.
    constexpr double kLongestSleep = 0.1;
    std::vector<std::shared_ptr<StreamReader>> readers;
    std::vector<int16_t> scratch;
    for (;;) {
        {
            std::lock_guard lock(m_lock);
            if (m_stop)
                break;
            // Finished streams are let go here, so their files close on this thread.
            std::erase_if(m_readers, [](const auto& r) { return r->Finished() || r->Failed(); });
            readers = m_readers;
            m_poked = false;
        }
        m_nudged.store(false, std::memory_order_relaxed);
        double sleep = kLongestSleep;
        for (const auto& reader : readers) {
            while (reader->Fill(scratch)) {
            }
            const double refill = reader->SecondsUntilRefill();
            if (refill >= 0)
                sleep = std::min(sleep, refill);
        }
        readers.clear();
        if (m_chore)
            m_chore();
        if (sleep > 0) {
            std::unique_lock lock(m_lock);
            m_wake.wait_for(lock, std::chrono::duration<double>(sleep),
                            [&] { return m_stop || m_poked || m_nudged.load(std::memory_order_acquire); });
        }
    }
    std::lock_guard lock(m_lock);
    m_readers.clear();
}

} // namespace Host::Audio
