/*
 * Plays one sound file through the sound system and keeps the channel handle as its only link to
 * it. A key on "Action" reaches PerformAction, which starts or stops the sound; volume and pan
 * setters forward changes while a handle is held. A handle of 0 means there is nothing to control,
 * so those calls do nothing.
 */
#include "QelEngine/Common/Audio.h"

#include "QelEngine/Common/ClassDescriptor.h"

#include <algorithm>

namespace Qel {

bool Audio::sSoundsEnabled = true;

void Audio::Register()
{
    AddAnimatableProperty<Audio, Action>("Action", &Audio::GetAction, &Audio::SetAction, &Audio::OnActionKey);
    AddAnimatableProperty<Audio, std::string>("File", &Audio::GetFile, &Audio::SetFile);
    AddAnimatableProperty<Audio, unsigned int>("Flags", &Audio::GetFlags, &Audio::SetFlags);
    AddAnimatableProperty<Audio, SoundGroupType>("Group", &Audio::GetGroup, &Audio::SetGroup);
    AddAnimatableProperty<Audio, float>("Priority", &Audio::GetPriority, &Audio::SetPriority);
    AddAnimatableProperty<Audio, float>("FadeTime", &Audio::GetFadeTime, &Audio::SetFadeTime);
    AddAnimatableProperty<Audio, float>("Volume", &Audio::GetVolume, &Audio::SetVolume);
    AddAnimatableProperty<Audio, float>("Pan", &Audio::GetPan, &Audio::SetPan);
    StaticClassInfo().SetMetadata([] {
        return ClassDescriptor()
            .Property("Enum", "Action", "Group 1 Values 'Play,Stop'")
            .Property("Path", "File", "Group 2 Wildcard 'Audio files (*.ogg, *.mp3, *.wav)|*.ogg;*.mp3;*.wav'")
            .Property("BitMask", "Flags", "Group 3 BitNames 'Continual,Streamed,Looped'")
            .Property("Enum", "Group",
               "Group 4 Values 'MASTER,MUSIC,MUSIC_SUB_0,MUSIC_SUB_1,AMBIENT,AMBIENT_SUB_0,AMBIENT_SUB_1,SFX,"
               "SFX_SUB_0,SFX_SUB_1,SFX_SUB_2,SFX_SUB_3,SFX_SUB_4,SFX_SUB_5,UI,UI_SUB_0,UI_SUB_1'")
            .Property("Float", "Priority", "Group 6 Step 0.1")
            .Property("Float", "FadeTime", "Group 7 Step 0.1")
            .Property("Float", "Volume", "Group 8 Step 0.1")
            .Property("Float", "Pan", "Group 9 Step 0.1")
            .Text();
    });
}

Audio::~Audio()
{
    // A Continual sound plays on after its actor is gone, and with the handle lost this class can
    // no longer stop it.
    if (!(m_flags & Continual))
        StopSound();
}

void Audio::SetVolume(float volume)
{
    if (volume == m_volume)
        return;
    m_volume = volume;
    ApplyVolumeAndPan(0);
}

void Audio::SetPan(float pan)
{
    if (pan == m_pan)
        return;
    m_pan = pan;
    ApplyVolumeAndPan(0);
}

void Audio::ApplyVolumeAndPan(int)
{
    if (m_channel == 0)
        return;
    SoundSystem& sound = SoundSystem::Instance();
    sound.SetChannelVolume(m_channel, m_volume, 0.0f);
    sound.SetChannelPan(m_channel, m_pan, 0.0f);
}

void Audio::StopSound()
{
    if (m_channel == 0)
        return;
    // The handle is dropped as soon as the fade is requested, so later volume or pan changes no
    // longer reach the fading sound.
    SoundSystem::Instance().StopChannel(m_channel, m_fadeTime);
    m_channel = 0;
}

void Audio::OnActionKey(Object* object, Animator*, int)
{
    if (Audio* audio = DynamicCast<Audio>(object))
        audio->PerformAction();
}

void Audio::PerformAction()
{
    if (GetToolMode())
        return;
    if (m_action == Action::Stop) {
        StopSound();
        return;
    }
    // A Play refused here, because sounds are disabled or the actor is hidden, returns before
    // StopSound and so leaves an earlier sound running.
    if (m_action != Action::Play || !sSoundsEnabled || !IsVisibleInHierarchy())
        return;
    // With Continual set the earlier sound is not stopped. The new handle then replaces its
    // handle, so StopSound reaches only the latest one.
    if (!(m_flags & Continual))
        StopSound();
    // Checked after the stop, so a Play with an empty file still ends the previous sound.
    if (m_file.empty() || (GetAttributes() & HiddenInTool))
        return;
    SoundSystem& sound = SoundSystem::Instance();
    const std::string path = ResolvePath(m_file);
    m_channel = (m_flags & Streamed) ? sound.PlayStream(m_group, path) : sound.PlaySound(m_group, path);
    if (m_channel == 0)
        return;
    if (m_flags & Looped)
        sound.SetChannelLoopCount(m_channel, -1);
    // Clamped to 0..1 (a NaN counts as 0), then 0..127.
    const float priority = m_priority > 0.0f ? std::min(m_priority, 1.0f) : 0.0f;
    // The conversion truncates: the default priority 0.5 gives 63.5, passed as 63.
    sound.SetChannelPriority(m_channel, int(priority * 127.0f));
    ApplyVolumeAndPan(0);
    // Resumed last, once loop count, priority, volume and pan are all set on the channel.
    sound.ResumeChannel(m_channel, 0.0f);
}

} // namespace Qel

QEL_REGISTER_CLASS(Qel::Audio);
QEL_REGISTER_CLASS(Qel::TypedAnimator<Qel::Audio::Action>);
