#pragma once
// The game's sound manager started for a test, as the game's start fills it.

#include "src/Common/GameUtils.h"
#include "src/Common/SoundManager.h"

#include "QelEngine/Common/SoundSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace GameTest {

// The game's sound manager started on the demo data as the game starts it; at the end it is
// emptied again, and what the sound system cached meanwhile is let go of.
class StartedSoundManager {
public:
    StartedSoundManager()
    {
        EXPECT_TRUE(g_soundManager.GetPresets().empty()) << "the sound manager was started before";
        g_soundManager.Init();
    }
    ~StartedSoundManager()
    {
        g_soundManager.Clear();
        StopMusic(0.0f);
        for (int i = 0; i < Qel::kSoundChannelCount; ++i)
            if (const uint32_t handle = m_sound.GetChannel(i).GetHandle())
                m_sound.StopChannel(handle, 0.0f);
        m_sound.WaitUntilPrepared();
        std::vector<std::string> added;
        for (const auto& [name, stream] : m_sound.GetCacheOrder())
            if (std::find(m_before.begin(), m_before.end(), Qel::SoundSystem::CacheKey{name, stream}) == m_before.end())
                added.push_back(name);
        std::sort(added.begin(), added.end());
        added.erase(std::unique(added.begin(), added.end()), added.end());
        for (const std::string& name : added)
            m_sound.UnloadSound(name);
        m_sound.Update(0.0f);
    }
    StartedSoundManager(const StartedSoundManager&) = delete;
    StartedSoundManager& operator=(const StartedSoundManager&) = delete;

private:
    Qel::SoundSystem& m_sound = Qel::SoundSystem::Instance();
    const std::vector<Qel::SoundSystem::CacheKey> m_before = m_sound.GetCacheOrder();
};

} // namespace GameTest
