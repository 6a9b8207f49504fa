#include "QelEngine/Common/SoundInstance.h"

#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/StringUtils.h"
#include "QelEngine/Common/SoundSystem.h"

namespace Qel {

std::unique_ptr<SoundInstance> SoundInstance::Create(Host::Audio::Mixer& system, const std::string& fileName, bool stream)
{
    auto instance = std::make_unique<SoundInstance>();
    if (!QEL_CHECK_SOUND(system.CreateSound(fileName, stream, instance->m_sound))) {
        Error(Sprintf(stream ? "Failed to create stream \"%s\"\n" : "Failed to create sound \"%s\"\n", ShownInMessage(fileName).c_str()));
        return nullptr;
    }
    return instance;
}

void SoundInstance::Release(Host::Audio::Mixer& system)
{
    if (!m_sound)
        return;
    system.ReleaseSound(m_sound);
    m_sound.reset();
}

bool SoundInstance::Play(Host::Audio::Mixer& system, Host::Audio::Voice& channel)
{
    if (!m_sound)
        return false;
    return QEL_CHECK_SOUND(system.Start(m_sound, channel));
}

} // namespace Qel
