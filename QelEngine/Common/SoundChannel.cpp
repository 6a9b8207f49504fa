/*
 * Ties a mixer voice to a slot and applies volume, pan, pause and stop to it, at once or over
 * time. A null m_system marks the empty slot, and the mixer is called only after that test. The
 * timed part lives in TimedVolume, which calls back into ApplyVolume, ApplyPaused and StopNow
 * here.
 */
#include "QelEngine/Common/SoundChannel.h"

#include "QelEngine/Common/SoundSystem.h"

namespace Qel {

void SoundChannel::Start(SoundInstance* sound, uint32_t handle, Host::Audio::Mixer* system, Host::Audio::Voice channel)
{
    // Clears volume, pan and fades left by the slot's previous sound, which would otherwise act on
    // the new voice.
    Reset();
    m_sound = sound;
    m_handle = handle;
    m_system = system;
    m_channel = channel;
}

void SoundChannel::Reset()
{
    *this = SoundChannel();
}

bool SoundChannel::RefreshPlaying()
{
    if (!m_system)
        return false;
    bool playing = false;
    // A failed query counts as an ended voice and empties the slot too.
    if (!QEL_CHECK_SOUND(m_system->IsPlaying(m_channel, playing)) || !playing) {
        Reset();
        return false;
    }
    return true;
}

bool SoundChannel::IsPaused() const
{
    bool paused = false;
    if (!m_system || !QEL_CHECK_SOUND(m_system->GetPaused(m_channel, paused)))
        return false;
    return paused;
}

void SoundChannel::ApplyVolume(float volume)
{
    if (m_system)
        QEL_CHECK_SOUND(m_system->SetVolume(m_channel, volume));
}

void SoundChannel::ApplyPaused(bool paused)
{
    if (m_system)
        QEL_CHECK_SOUND(m_system->SetPaused(m_channel, paused));
}

void SoundChannel::SetPan(float pan, float fade)
{
    if (fade > 0.0f) {
        m_panTarget = pan;
        m_panFade.Arm(fade);
        return;
    }
    if (m_system)
        QEL_CHECK_SOUND(m_system->SetPan(m_channel, pan));
    m_pan = pan;
}

void SoundChannel::Resume(float fade)
{
    if (m_system)
        TimedVolume::Resume(fade);
}

void SoundChannel::StopNow()
{
    bool playing = false;
    // A voice that already ended needs no stop; its slot is simply emptied.
    if (m_system && QEL_CHECK_SOUND(m_system->IsPlaying(m_channel, playing)) && playing)
        QEL_CHECK_SOUND(m_system->Stop(m_channel));
    Reset();
}

void SoundChannel::SetPosition(uint32_t milliseconds)
{
    if (m_system)
        QEL_CHECK_SOUND(m_system->SetPositionMs(m_channel, milliseconds));
}

void SoundChannel::SetLoopCount(int count)
{
    if (m_system)
        QEL_CHECK_SOUND(m_system->SetLoops(m_channel, count));
}

void SoundChannel::SetPriority(int value)
{
    bool stream = false;
    if (!m_system || !QEL_CHECK_SOUND(m_system->IsStream(m_channel, stream)))
        return;
    // Only the low seven bits count: 5 stays 5 for a stream and becomes 133 for a loaded sound.
    QEL_CHECK_SOUND(m_system->SetPriority(m_channel, stream ? (value & 127) : (value & 127) + 128));
}

void SoundChannel::SetChannelGroup(int group)
{
    if (m_system)
        QEL_CHECK_SOUND(m_system->SetGroup(m_channel, group));
}

void SoundChannel::Update(float seconds)
{
    // Fades stand still while the voice is paused, so a half-run stop fade continues after a
    // resume.
    if (!RefreshPlaying() || IsPaused())
        return;
    if (m_panFade.Glide(seconds, m_pan, m_panTarget))
        QEL_CHECK_SOUND(m_system->SetPan(m_channel, m_pan));
    // Comes last because StopNow resets the whole slot, fades included.
    if (RunFades(seconds) == FadeStep::StopNow)
        StopNow();
}

} // namespace Qel
