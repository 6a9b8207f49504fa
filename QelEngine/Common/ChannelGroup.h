#pragma once
// One node of the sound system's group tree, with its own timed volume, pause, resume and stop.

#include "Host/Audio/Mixer.h"
#include "QelEngine/Common/SoundFade.h"

namespace Qel {

class SoundChannel;

class ChannelGroup {
public:
    explicit ChannelGroup(Host::Audio::Mixer& system);

    void Release();
    void AddGroup(ChannelGroup& child);
    void AddChannel(SoundChannel& slot);

    // The mixer's current volume of the group, running fades included.
    float GetVolume() const;
    bool IsPaused() const;
    // A positive fade works over that many seconds of updates; otherwise at once.
    void SetVolume(float volume, float fade);
    void Pause(float fade);
    void Resume(float fade);
    void Stop(float fade);
    void Update(float seconds);

    int GetMixerGroup() const { return m_group; }

private:
    Host::Audio::Mixer* m_system;
    int m_group = -1; // -1 after release
    float m_volume = 1.0f;
    float m_volumeTarget = 0.0f;
    VolumeFades m_fades;
};

} // namespace Qel
