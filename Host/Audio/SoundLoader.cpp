/*
 * Loads sounds on one worker thread that shares a queue and the job states with its callers under
 * one lock. Whoever moves a job out of Queued, the thread in Run or a caller through Claim, alone
 * decides its load, so no job loads twice. CreateSound runs with the lock released, and a single
 * condition variable signals every change.
 */
#include "Host/Audio/SoundLoader.h"

#include <algorithm>

namespace Host::Audio {

SoundLoader::~SoundLoader()
{
    {
        std::lock_guard lock(m_lock);
        m_stop = true;
        m_changed.notify_all();
    }
    if (m_thread.joinable())
        m_thread.join();
}

std::shared_ptr<SoundLoader::Job> SoundLoader::Add(const std::string& name, bool stream)
{
    auto job = std::make_shared<Job>();
    job->m_name = name;
    job->m_stream = stream;
    std::lock_guard lock(m_lock);
    m_queue.push_back(job);
    if (!m_thread.joinable())
        m_thread = std::thread(&SoundLoader::Run, this);
    m_changed.notify_all();
    return job;
}

bool SoundLoader::Claim(Job& job, std::unique_lock<std::mutex>& lock)
{
    // A job passed over for the budget is still Queued though no longer in the queue; the erase
    // then finds nothing and the caller claims it all the same.
    if (job.m_state == Job::State::Queued) {
        std::erase_if(m_queue, [&](const std::shared_ptr<Job>& queued) { return queued.get() == &job; });
        job.m_state = Job::State::Done;
        return true;
    }
    m_changed.wait(lock, [&] { return job.m_state == Job::State::Done; });
    return false;
}

Result SoundLoader::Take(Job& job, std::shared_ptr<Sound>& out)
{
    std::unique_lock lock(m_lock);
    if (Claim(job, lock)) {
        lock.unlock();
        job.m_result = m_mixer.CreateSound(job.m_name, job.m_stream, job.m_sound);
        lock.lock();
    }
    out = std::move(job.m_sound);
    return job.m_result;
}

void SoundLoader::Cancel(Job& job)
{
    // Declared before the lock, so it is destroyed after the lock is released.
    std::shared_ptr<Sound> dropped; // let go of outside the lock
    std::unique_lock lock(m_lock);
    Claim(job, lock);
    dropped = std::move(job.m_sound);
}

void SoundLoader::WaitUntilIdle()
{
    std::unique_lock lock(m_lock);
    // The queue is already empty while its last job loads, hence the busy flag.
    m_changed.wait(lock, [&] { return m_queue.empty() && !m_busy; });
}

void SoundLoader::SetBudget(size_t bytes)
{
    std::lock_guard lock(m_lock);
    m_budget = bytes;
}

void SoundLoader::Run()
{
    std::unique_lock lock(m_lock);
    for (;;) {
        m_changed.wait(lock, [&] { return m_stop || !m_queue.empty(); });
        if (m_stop)
            return;
        const std::shared_ptr<Job> job = std::move(m_queue.front());
        m_queue.pop_front();
        // Checked only before a load: with a budget of 100, 99 bytes in use still let a job begin,
        // and it may end above.
        if (m_budget != 0 && m_mixer.BytesInUse() >= m_budget) {
            m_changed.notify_all(); // left queued, for Take
            continue;
        }
        job->m_state = Job::State::Loading;
        m_busy = true;
        lock.unlock();
        std::shared_ptr<Sound> sound;
        const Result result = m_mixer.CreateSound(job->m_name, job->m_stream, sound);
        lock.lock();
        job->m_result = result;
        job->m_sound = std::move(sound);
        job->m_state = Job::State::Done;
        m_busy = false;
        m_changed.notify_all();
    }
}

} // namespace Host::Audio
