#pragma once
// An actor that plays a sound file on a sound group. "Action" keys on the parent's timeline start
// and stop it; volume and pan follow their properties while the sound plays.

#include "QelEngine/Common/Actor.h"
#include "QelEngine/Common/Animator.h"
#include "QelEngine/Common/SoundSystem.h"

#include <string>

namespace Qel {

class Audio : public AnimableClass<Audio, Actor> {
public:
    static constexpr std::string_view ClassName = "Qel::Audio";
    static void Register();

    enum class Action : int32_t { Play = 0, Stop = 1 };
    enum FlagBits : uint32_t { Continual = 1, Streamed = 2, Looped = 4 };

    // While false, audio actors start no sounds.
    static bool sSoundsEnabled;

    Audio() = default;
    // Stops the sound (fading over FadeTime) unless it is Continual.
    ~Audio() override;

    Action GetAction() const { return m_action; }
    void SetAction(Action action) { m_action = action; }
    const std::string& GetFile() const { return m_file; }
    void SetFile(const std::string& file) { m_file = file; }
    uint32_t GetFlags() const { return m_flags; }
    void SetFlags(uint32_t flags) { m_flags = flags; }
    SoundGroupType GetGroup() const { return m_group; }
    void SetGroup(SoundGroupType group) { m_group = group; }
    float GetPriority() const { return m_priority; }
    void SetPriority(float priority) { m_priority = priority; }
    // Seconds.
    float GetFadeTime() const { return m_fadeTime; }
    void SetFadeTime(float seconds) { m_fadeTime = seconds; }
    float GetVolume() const { return m_volume; }
    // A changed value goes to the playing sound at once.
    void SetVolume(float volume);
    float GetPan() const { return m_pan; }
    void SetPan(float pan);
    // The sound system's handle of the last sound started; 0 for none.
    uint32_t GetChannel() const { return m_channel; }

    // The key callback of "Action".
    void PerformAction();
    static void OnActionKey(Object* object, Animator* animator, int keyIndex);
    // Stops the sound this actor started, fading over FadeTime.
    void StopSound();
    // Sends Volume and Pan to the playing sound.
    virtual void ApplyVolumeAndPan(int unused);

private:
    uint32_t m_flags = 0;
    float m_fadeTime = 0.0f;
    float m_volume = 0.5f;
    float m_pan = 0.0f;
    Action m_action = Action::Play;
    SoundGroupType m_group = SoundGroupType::SFX_SUB_0;
    float m_priority = 0.5f;
    std::string m_file;
    uint32_t m_channel = 0;
};

QEL_ANIMATOR_TYPE_NAME(Audio::Action, "Qel::Audio::Action");

} // namespace Qel
