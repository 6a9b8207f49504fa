#include "QelEngine/Common/ChannelGroup.h"

#include "QelEngine/Common/SoundChannel.h"
#include "QelEngine/Common/SoundSystem.h"

#include <algorithm>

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

void ChannelGroup::SetVolume(float volume, float fade)
{
    if (fade > 0.0f) {
        m_volumeTarget = volume;
        m_fades.volume.Arm(fade);
        return;
    }
    QEL_CHECK_SOUND(m_system->SetGroupVolume(m_group, volume));
    m_volume = volume;
}

void ChannelGroup::Pause(float fade)
{
    if (fade > 0.0f) {
        m_fades.pause.Arm(fade);
        return;
    }
    QEL_CHECK_SOUND(m_system->SetGroupPaused(m_group, true));
}

void ChannelGroup::Resume(float fade)
{
    QEL_CHECK_SOUND(m_system->SetGroupPaused(m_group, false));
    m_fades.resume.Arm(fade);
    // A pause or stop fade may have left the group silent; without a fade-in the group is
    // audible again at its base volume at once.
    if (fade <= 0.0f)
        QEL_CHECK_SOUND(m_system->SetGroupVolume(m_group, m_volume));
}

void ChannelGroup::Stop(float fade)
{
    if (fade > 0.0f) {
        m_fades.stop.Arm(fade);
        return;
    }
    QEL_CHECK_SOUND(m_system->StopGroup(m_group));
}

void ChannelGroup::Update(float seconds)
{
    if (m_group < 0 || IsPaused())
        return; // fades of a paused group stand still
    float factor = 1.0f;
    switch (m_fades.Advance(seconds, m_volume, m_volumeTarget, factor)) {
    case FadeStep::Unchanged:
        return;
    case FadeStep::PauseNow:
        Pause(0.0f);
        return;
    case FadeStep::StopNow:
        Stop(0.0f);
        // The group outlives its stopped sounds: later sounds play at its base volume.
        QEL_CHECK_SOUND(m_system->SetGroupVolume(m_group, m_volume));
        return;
    case FadeStep::Changed:
        QEL_CHECK_SOUND(m_system->SetGroupVolume(m_group, m_volume * factor));
        return;
    }
}

} // namespace Qel
