#pragma once
// One of the sound system's 16 channel slots: the sound, handle and mixer voice of a playing
// sound, with timed fades of volume and pan and timed pause, resume and stop.

#include "Host/Audio/Mixer.h"
#include "QelEngine/Common/SoundFade.h"

#include <cstdint>

namespace Qel {

class SoundInstance;

class SoundChannel : public TimedVolume<SoundChannel> {
public:
    // Empties the slot, then holds the sound, its handle and its voice on `system`.
    void Start(SoundInstance* sound, uint32_t handle, Host::Audio::Mixer* system, Host::Audio::Voice channel);
    // Restores every field to its empty value.
    void Reset();

    uint32_t GetHandle() const { return m_handle; }
    SoundInstance* GetSound() const { return m_sound; }
    Host::Audio::Voice GetVoice() const { return m_channel; }
    // True when the slot holds exactly this voice.
    bool Holds(Host::Audio::Voice channel) const { return m_system && m_channel == channel; }

    // False for an empty slot; a slot whose voice is over is emptied.
    bool RefreshPlaying();
    bool IsPaused() const;
    void SetPan(float pan, float fade);
    // An empty slot has nothing to resume.
    void Resume(float fade);
    void SetPosition(uint32_t milliseconds);
    void SetLoopCount(int count);
    // 0..127; loaded sounds rank after every stream.
    void SetPriority(int value);
    void SetChannelGroup(int group);
    void Update(float seconds);

    float GetVolume() const { return m_volume; }
    float GetPan() const { return m_pan; }

private:
    friend class TimedVolume<SoundChannel>;
    void ApplyVolume(float volume);
    void ApplyPaused(bool paused);
    // Stops the voice and empties the slot.
    void StopNow();

    SoundInstance* m_sound = nullptr;
    uint32_t m_handle = 0;
    Host::Audio::Mixer* m_system = nullptr; // null: no voice
    Host::Audio::Voice m_channel;
    float m_pan = 0.0f;
    float m_panTarget = 0.0f;
    SoundFade m_panFade;
};

} // namespace Qel
