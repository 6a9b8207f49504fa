#pragma once
// One loaded sound or opened stream, owned by the sound system's cache. A prepared one is loaded
// by the sound loader's thread and waited for only if it is played before the thread is done.

#include "Host/Audio/Mixer.h"
#include "Host/Audio/SoundLoader.h"

#include <memory>
#include <string>

namespace Qel {

class SoundInstance {
public:
    // Loads the sound or opens the stream; null (after logging) on failure.
    static std::unique_ptr<SoundInstance> Create(Host::Audio::Mixer& system, const std::string& fileName, bool stream);
    // Queues the sound or stream on the loader; it is had with Finish.
    static std::unique_ptr<SoundInstance> Prepare(Host::Audio::SoundLoader& loader, const std::string& fileName, bool stream);

    // A prepared sound's data, waited for (or loaded here) when the loader is not done with it;
    // false (after logging as Create does) when it failed. Nothing to do for another sound.
    bool Finish();
    bool IsPending() const { return m_job != nullptr; }

    // Stops whatever plays the sound and lets go of it; a pending load is cancelled.
    void Release(Host::Audio::Mixer& system);
    // Starts the sound paused on a free channel.
    bool Play(Host::Audio::Mixer& system, Host::Audio::Voice& channel);

    bool IsStream() const { return m_job ? m_job->IsStream() : m_sound && m_sound->IsStream(); }

private:
    std::shared_ptr<Host::Audio::Sound> m_sound;
    // While prepared and not yet had.
    Host::Audio::SoundLoader* m_loader = nullptr;
    std::shared_ptr<Host::Audio::SoundLoader::Job> m_job;
};

} // namespace Qel
