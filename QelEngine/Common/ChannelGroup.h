#pragma once
// One node of the sound system's group tree, with its own timed volume, pause, resume and stop.

#include "Host/Audio/Mixer.h"
#include "QelEngine/Common/SoundFade.h"

namespace Qel {

class SoundChannel;

class ChannelGroup : public TimedVolume<ChannelGroup> {
public:
    explicit ChannelGroup(Host::Audio::Mixer& system);

    void Release();
    void AddGroup(ChannelGroup& child);
    void AddChannel(SoundChannel& slot);

    // The mixer's current volume of the group, running fades included.
    float GetVolume() const;
    bool IsPaused() const;
    void Update(float seconds);

    int GetMixerGroup() const { return m_group; }

private:
    friend class TimedVolume<ChannelGroup>;
    void ApplyVolume(float volume);
    void ApplyPaused(bool paused);
    void StopNow();

    Host::Audio::Mixer* m_system;
    int m_group = -1; // -1 after release
};

} // namespace Qel
