/*
 * Wraps one mixer group: volume and pause are read back from the mixer, while the fades of
 * TimedVolume write to it through ApplyVolume, ApplyPaused and StopNow. Update must be called
 * regularly for those fades to advance. After Release the group number is -1, and the getters and
 * Update no longer reach the mixer.
 */
#include "QelEngine/Common/ChannelGroup.h"

#include "QelEngine/Common/SoundChannel.h"
#include "QelEngine/Common/SoundSystem.h"

namespace Qel {

ChannelGroup::ChannelGroup(Host::Audio::Mixer& system) : m_system(&system), m_group(system.NewGroup())
{
}

void ChannelGroup::Release()
{
    if (m_group < 0)
        return;
    QEL_CHECK_SOUND(m_system->ReleaseGroup(m_group));
    m_group = -1;
}

void ChannelGroup::AddGroup(ChannelGroup& child)
{
    QEL_CHECK_SOUND(m_system->AttachGroup(child.m_group, m_group));
}

void ChannelGroup::AddChannel(SoundChannel& slot)
{
    slot.SetChannelGroup(m_group);
}

float ChannelGroup::GetVolume() const
{
    float volume = 0.0f;
    // A released group or a failed query falls back to the base volume.
    if (m_group < 0 || !QEL_CHECK_SOUND(m_system->GetGroupVolume(m_group, volume)))
        return m_volume;
    return volume;
}

bool ChannelGroup::IsPaused() const
{
    bool paused = false;
    if (m_group < 0 || !QEL_CHECK_SOUND(m_system->GetGroupPaused(m_group, paused)))
        return false;
    return paused;
}

void ChannelGroup::ApplyVolume(float volume)
{
    QEL_CHECK_SOUND(m_system->SetGroupVolume(m_group, volume));
}

void ChannelGroup::ApplyPaused(bool paused)
{
    QEL_CHECK_SOUND(m_system->SetGroupPaused(m_group, paused));
}

void ChannelGroup::StopNow()
{
    QEL_CHECK_SOUND(m_system->StopGroup(m_group));
}

void ChannelGroup::Update(float seconds)
{
    if (m_group < 0 || IsPaused())
        return; // fades of a paused group stand still
    if (RunFades(seconds) == FadeStep::StopNow) {
        // Stopping comes before the volume is restored, so the ending sounds are not raised to
        // full base volume first.
        StopNow();
        // The group outlives its stopped sounds: later sounds play at its base volume.
        ApplyVolume(m_volume);
    }
}

} // namespace Qel
