/*
 * Places a playing sound by its owner: each update asks the owner for a volume factor and a pan
 * and sends them to the channel before the base class updates.
 */
#include "src/Common/PositionalAudio.h"

#include "QelEngine/Common/SoundSystem.h"

void PositionalAudio::Update(int32_t timeMs)
{
    if (m_owner && GetChannel() != 0)
        ApplyVolumeAndPan(1);
    Audio::Update(timeMs);
}

void PositionalAudio::ApplyVolumeAndPan(int refreshPan)
{
    const uint32_t channel = GetChannel();
    if (!m_owner || channel == 0) {
        Audio::ApplyVolumeAndPan(refreshPan);
        return;
    }
    Qel::SoundSystem& sound = Qel::SoundSystem::Instance();
    // Another channel than the one placed last means a new sound, which must not start with the
    // factor and pan of the old one.
    if (refreshPan || channel != m_placedChannel) {
        m_placedChannel = channel;
        float volume = 1.0f;
        float pan = 0.0f;
        // Out of a level the owner is heard as the audio alone: its own volume, centred.
        if (!m_owner->GetSoundVolumePan(volume, pan)) {
            volume = 1.0f;
            pan = 0.0f;
        }
        m_volumeFactor = volume;
        m_ownerPan = pan;
        sound.SetChannelVolume(channel, m_volumeFactor * GetVolume(), 0.0f);
        sound.SetChannelPan(channel, m_ownerPan, 0.0f);
        return;
    }
    sound.SetChannelVolume(channel, m_volumeFactor * GetVolume(), 0.0f);
}

QEL_REGISTER_CLASS(PositionalAudio);
