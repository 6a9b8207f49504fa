#pragma once
// One loaded sound or opened stream, owned by the sound system's cache.

#include "Host/Audio/Mixer.h"

#include <memory>
#include <string>

namespace Qel {

class SoundInstance {
public:
    // Loads the sound or opens the stream; null (after logging) on failure.
    static std::unique_ptr<SoundInstance> Create(Host::Audio::Mixer& system, const std::string& fileName, bool stream);

    // Stops whatever plays the sound and lets go of it.
    void Release(Host::Audio::Mixer& system);
    // Starts the sound paused on a free channel.
    bool Play(Host::Audio::Mixer& system, Host::Audio::Voice& channel);

    bool IsStream() const { return m_sound && m_sound->IsStream(); }

private:
    std::shared_ptr<Host::Audio::Sound> m_sound;
};

} // namespace Qel
