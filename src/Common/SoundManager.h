#pragma once
// The game's sound effects for creatures and friends, and the named presets of props.
//
// A sound group is a folder of interchangeable samples; each request plays one picked at random,
// avoiding the last few picks, at most three a frame and never one sample twice in a frame. The
// friend groups also hold off for five seconds after each sound. A preset is a named set of cues,
// each a list of samples, read from "Data\Sound\Presets.txt".

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

struct SoundGroup {
    static constexpr int kRecentCount = 3;

    std::vector<std::string> samples;
    // The last picks, oldest first.
    std::array<int32_t, kRecentCount> recent{-1, -1, -1};
    std::array<int32_t, kRecentCount> playedThisFrame{};
    // Entries used in playedThisFrame; -1 until the first update.
    int32_t playedCount = -1;
    int32_t holdTime = 0;  // ms
    int32_t holdTimer = 0; // ms, counts down after each sound
};

struct SoundSample {
    std::string file; // relative to "Data\Sound"
    bool startedThisFrame = false;
};

struct SoundPreset {
    std::map<std::string, std::vector<SoundSample>> cues;
};

class SoundManager {
public:
    enum Group : int {
        MonsterAttack = 0,
        MonsterGetAway = 1,
        MonsterIdle = 2,
        FriendGet = 3,
        FriendAdd = 4,
        FriendLost = 5,
    };
    static constexpr int kGroupCount = 6;
    static constexpr const char* kPresetsFile = "Data\\Sound\\Presets.txt";

    SoundManager() = default;
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    // Forgets what an earlier start left (as Clear), then fills the groups from their folders,
    // holds the friend groups for 5 s and reads the presets.
    void Init();
    // Adds the presets of the file to those read before. A malformed line is fatal.
    void LoadPresets();
    // Has the sound system load every sample of the groups, of the presets and of the sound
    // folder ahead of its first play, off the frames (a level being made calls it; what is cached
    // already costs a look-up).
    void PrepareSamples() const;
    // Once a frame: a new frame for the per-frame limits, and the hold timers run down.
    void Update(int32_t milliseconds);

    // One sample of the group at that volume and pan, or nothing.
    void PlayGroup(int group, float volume, float pan);
    // A sample of the preset's cue, its channel (0 when nothing plays). A name that is not
    // defined plays nothing; the first time it is warned about.
    uint32_t PlayPreset(const std::string& preset, const std::string& cue, float volume, float pan, bool loop);

    // An index outside 0..5 is fatal.
    SoundGroup& GetGroup(int index);
    const std::map<std::string, SoundPreset>& GetPresets() const { return m_presets; }
    // The name of every "preset" line read, in file order, repeats included (what the editor
    // offers to pick from).
    const std::vector<std::string>& GetPresetNames() const { return m_presetNames; }
    // Forgets the groups' samples, the presets and the listing of the sound folder: the state
    // before Init (a test's scope ending).
    void Clear();
    // Puts presets read before back in place (a test's scope ending).
    void SetPresets(std::map<std::string, SoundPreset> presets, std::vector<std::string> names = {})
    {
        m_presets = std::move(presets);
        m_presetNames = std::move(names);
    }

private:
    // The folder's ".ogg" and ".wav" files, in listing order, and those of its sub folders.
    static std::vector<std::string> ListSamples(const std::string& folder, bool recursive = false);

    std::array<SoundGroup, kGroupCount> m_groups;
    std::vector<std::string> m_folderSamples; // of the whole sound folder, listed by Init
    std::map<std::string, SoundPreset> m_presets;
    std::vector<std::string> m_presetNames;
};

// The game's one sound manager.
extern SoundManager g_soundManager;
