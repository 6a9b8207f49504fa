#pragma once
// Loads sounds ahead of their first play, on a thread of its own: a loaded sound is decoded there
// and a stream checked there, through the mixer's CreateSound, so the frame that first plays the
// sound only starts a voice. A job asked for before the thread reached it is done on the asking
// thread instead, so nobody waits behind other jobs; one the thread is doing is waited for.
//
// Jobs are added, taken and cancelled on one thread (the main thread).

#include "Host/Audio/Mixer.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace Host::Audio {

class SoundLoader {
public:
    class Job {
    public:
        const std::string& Name() const { return m_name; }
        bool IsStream() const { return m_stream; }

    private:
        friend class SoundLoader;
        enum class State { Queued, Loading, Done };
        std::string m_name;
        bool m_stream = false;
        State m_state = State::Queued; // under the loader's lock
        Result m_result = Result::Ok;
        std::shared_ptr<Sound> m_sound;
    };

    explicit SoundLoader(Mixer& mixer) : m_mixer(mixer) {}
    SoundLoader(const SoundLoader&) = delete;
    SoundLoader& operator=(const SoundLoader&) = delete;
    // Waits for the job under way; the queued ones are left undone.
    ~SoundLoader();

    // Queues a load (and starts the thread, on first use).
    std::shared_ptr<Job> Add(const std::string& name, bool stream);
    // The job's result and sound, loaded here if the thread has not begun it, else waited for.
    // The sound passes to the caller.
    Result Take(Job& job, std::shared_ptr<Sound>& out);
    // Drops the job: not loaded if the thread has not begun it, else waited for and let go of.
    void Cancel(Job& job);
    // Waits until every job added so far is done.
    void WaitUntilIdle();
    // The thread begins a job only while the mixer's memory in use is below `bytes` (0: always);
    // one it passes over is loaded by Take, on the caller's thread.
    void SetBudget(size_t bytes);

private:
    void Run();
    // Leaves the job done; false when it was already begun (it is then waited for).
    bool Claim(Job& job, std::unique_lock<std::mutex>& lock);

    Mixer& m_mixer;
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<std::shared_ptr<Job>> m_queue;
    bool m_busy = false;
    size_t m_budget = 0;
    bool m_stop = false;
    std::thread m_thread;
};

} // namespace Host::Audio
