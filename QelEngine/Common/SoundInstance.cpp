/*
 * Wraps one mixer sound that is either created at once or queued on a loader and collected later.
 * Create fills m_sound directly, while Prepare leaves only m_job and m_loader, which Finish trades
 * for m_sound. Play goes through Finish first, so a pending sound is completed before it starts.
 */
#include "QelEngine/Common/SoundInstance.h"

#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/StringUtils.h"
#include "QelEngine/Common/SoundSystem.h"

namespace Qel {

namespace {

// Logs a failed load or opening, wherever it ran.
bool Created(Host::Audio::Result result, const std::string& fileName, bool stream)
{
    if (QEL_CHECK_SOUND(result))
        return true;
    Error(Sprintf(stream ? "Failed to create stream \"%s\"\n" : "Failed to create sound \"%s\"\n", ShownInMessage(fileName).c_str()));
    return false;
}

} // namespace

std::unique_ptr<SoundInstance> SoundInstance::Create(Host::Audio::Mixer& system, const std::string& fileName, bool stream)
{
    auto instance = std::make_unique<SoundInstance>();
    if (!Created(system.CreateSound(fileName, stream, instance->m_sound), fileName, stream))
        return nullptr;
    return instance;
}

std::unique_ptr<SoundInstance> SoundInstance::Prepare(Host::Audio::SoundLoader& loader, const std::string& fileName, bool stream)
{
    auto instance = std::make_unique<SoundInstance>();
    instance->m_loader = &loader;
    instance->m_job = loader.Add(fileName, stream);
    return instance;
}

bool SoundInstance::Finish()
{
    // With no job Finish succeeds even if m_sound is empty, which is why Play tests m_sound as
    // well.
    if (!m_job)
        return true;
    const Host::Audio::Result result = m_loader->Take(*m_job, m_sound);
    const bool created = Created(result, m_job->Name(), m_job->IsStream());
    // The job is dropped only after its name and stream flag were read for the message, and on
    // failure too, so it is never taken twice.
    m_job.reset();
    m_loader = nullptr;
    return created;
}

void SoundInstance::Release(Host::Audio::Mixer& system)
{
    if (m_job) {
        m_loader->Cancel(*m_job);
        m_job.reset();
        m_loader = nullptr;
    }
    if (!m_sound)
        return;
    system.ReleaseSound(m_sound);
    m_sound.reset();
}

bool SoundInstance::Play(Host::Audio::Mixer& system, Host::Audio::Voice& channel)
{
    if (!Finish() || !m_sound)
        return false;
    return QEL_CHECK_SOUND(system.Start(m_sound, channel));
}

} // namespace Qel
