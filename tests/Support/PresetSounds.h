#pragma once
// The game's sound presets over short samples of their own, heard through the engine's sound
// system with its device stopped: nothing plays on by itself, so what an object starts holds its
// channel until the object stops it (at once, or when a fade given to the stop has run out under
// Advance). A test lays out the presets' text; Playing lists what holds a channel, with its file,
// volume and pan, as the object last set them.
//
// For its lifetime the presets of `g_soundManager` are the test's; at the end every channel is
// stopped, the presets read before are put back and the device is started again.
//
//     GameTest::PresetSounds sounds("preset Geyser\neruption Geyser\\eruption.ogg\n");
//     ...
//     ASSERT_EQ(sounds.Playing().size(), 1u);
//     EXPECT_EQ(sounds.Playing()[0].file, "Geyser/eruption.ogg");

#include "Support/AudioFiles.h"

#include "src/Common/SoundManager.h"

#include "QelEngine/Common/BundleSystem.h"
#include "QelEngine/Common/FileSystem.h"
#include "QelEngine/Common/SoundSystem.h"
#include "QelEngine/Common/TempFolder.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace GameTest {

class PresetSounds {
public:
    struct Sound {
        std::string file; // under "Data/Sound", with forward slashes
        float volume;
        float pan;
        uint32_t handle;
    };

    explicit PresetSounds(const std::string& presets) : m_saved(g_soundManager.GetPresets()), m_savedNames(g_soundManager.GetPresetNames())
    {
        m_sound.GetMixer()->StopDevice();
        StopAll();
        m_folder.Write("Data/Sound/Presets.txt", presets);
        Qel::BundleSystem::Instance().MountPlainBundle(m_folder.Path());
        g_soundManager.SetPresets({});
        g_soundManager.LoadPresets();
        // A sample of a fifth of a second for every file the presets name, each at a pitch of its
        // own so that no two are the same sound.
        double pitch = 220.0;
        for (const auto& [name, preset] : g_soundManager.GetPresets())
            for (const auto& [cue, samples] : preset.cues)
                for (const SoundSample& sample : samples) {
                    std::string file = sample.file;
                    std::replace(file.begin(), file.end(), '\\', '/');
                    if (m_files.count(file))
                        continue;
                    const std::vector<uint8_t> bytes = TestAudio::OggSineBytes(48000, 1, pitch, 0.2);
                    pitch += 55.0;
                    m_folder.Write("Data/Sound/" + file, std::string(bytes.begin(), bytes.end()));
                    m_files.emplace(file, Qel::FileSystem::NormalizePath("Data/Sound/" + file));
                }
    }
    ~PresetSounds()
    {
        StopAll();
        g_soundManager.SetPresets(std::move(m_saved), std::move(m_savedNames));
        m_sound.GetMixer()->StartDevice();
    }
    PresetSounds(const PresetSounds&) = delete;
    PresetSounds& operator=(const PresetSounds&) = delete;

    // What holds a channel, in channel order; a sound of a file the presets do not name is "?".
    std::vector<Sound> Playing()
    {
        std::map<const Qel::SoundInstance*, std::string> names;
        for (const auto& [file, path] : m_files)
            if (const Qel::SoundInstance* instance = m_sound.GetSound(path, false))
                names[instance] = file;
        std::vector<Sound> playing;
        for (int i = 0; i < Qel::kSoundChannelCount; ++i) {
            const Qel::SoundChannel& slot = m_sound.GetChannel(i);
            if (slot.GetHandle() == 0)
                continue;
            const auto name = names.find(slot.GetSound());
            playing.push_back({name == names.end() ? "?" : name->second, slot.GetVolume(), slot.GetPan(),
                               slot.GetHandle()});
        }
        return playing;
    }
    // The files of what plays, in channel order.
    std::vector<std::string> Files()
    {
        std::vector<std::string> files;
        for (const Sound& sound : Playing())
            files.push_back(sound.file);
        return files;
    }

    // Runs the sound system's fades on by that time. A fade that has run out is silent; its slot
    // is emptied by the next update, which this also runs.
    void Advance(float seconds)
    {
        m_sound.Update(seconds);
        m_sound.Update(0.0f);
    }

    void StopAll()
    {
        for (int i = 0; i < Qel::kSoundChannelCount; ++i)
            if (const uint32_t handle = m_sound.GetChannel(i).GetHandle())
                m_sound.StopChannel(handle, 0.0f);
        m_sound.Update(0.0f);
    }

private:
    Qel::SoundSystem& m_sound = Qel::SoundSystem::Instance();
    std::map<std::string, SoundPreset> m_saved;
    std::vector<std::string> m_savedNames;
    QelTest::TempFolder m_folder;
    std::map<std::string, std::string> m_files; // file -> the path the sound manager plays
};

} // namespace GameTest
