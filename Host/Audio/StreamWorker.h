#pragma once
// The thread that decodes every playing stream ahead of the mixer, and does the mixer's chore of
// releasing what ended voices let go of.

#include "Host/Audio/StreamReader.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Host::Audio {

class StreamWorker {
public:
    explicit StreamWorker(std::function<void()> chore = {}) : m_chore(std::move(chore)) {}
    StreamWorker(const StreamWorker&) = delete;
    StreamWorker& operator=(const StreamWorker&) = delete;
    ~StreamWorker();

    // Starts decoding the reader (and the thread, on first use).
    void Add(std::shared_ptr<StreamReader> reader);
    // Asks the thread to look at its readers now (after a seek, or before waiting for one).
    void Wake();
    // The same without taking a lock, for the device's thread (after a voice ended, so that the
    // chore runs soon). Rarely, it may only take effect after the thread's longest sleep.
    void Nudge();

private:
    void Run();

    const std::function<void()> m_chore; // run on every round, outside the lock
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::vector<std::shared_ptr<StreamReader>> m_readers;
    bool m_stop = false;
    bool m_poked = false;
    std::atomic<bool> m_nudged{false};
    std::thread m_thread;
};

} // namespace Host::Audio
