/*
 * Plays random samples from six groups, each a folder, and from the cues of named presets. Init
 * lists the folders and reads the presets file; PrepareSamples then hands what was found to the
 * sound system. Update starts each frame by clearing the marks that PlayGroup and PlayPreset
 * leave, on which the per-frame limits rest. Both players get a channel from PlaySound, set its
 * volume and pan, and only then resume it.
 */
#include "src/Common/SoundManager.h"

#include "QelEngine/Common/BundleSystem.h"
#include "QelEngine/Common/FileStream.h"
#include "QelEngine/Common/FileSystem.h"
#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/Random.h"
#include "QelEngine/Common/SoundSystem.h"
#include "QelEngine/Common/StringUtils.h"
#include "QelEngine/Common/Utils.h"

#include <algorithm>

SoundManager g_soundManager;

namespace {

// Indexed by SoundManager::Group: the order here must follow the enum.
constexpr const char* kGroupFolders[SoundManager::kGroupCount] = {
    "Data\\Sound\\MonsterAttack", "Data\\Sound\\MosterGetAway", "Data\\Sound\\MonsterIdle",
    "Data\\Sound\\FriendGet",     "Data\\Sound\\FriendAdd",     "Data\\Sound\\FriendLost",
};
constexpr int32_t kFriendHoldTime = 5000;
constexpr const char* kSoundFolder = "Data\\Sound";
constexpr int kPresetPriority = 200;
// Copies of one sample started in the same frame begin up to this far apart, so they do not phase.
constexpr int kCopyOffsetRange = 150;
constexpr int kMaxPicks = 5;

// The comma-separated expressions of a line, each the blank-separated tokens of its piece.
std::vector<std::vector<std::string>> ParseExpressions(const std::string& line)
{
    // The line "open door1.ogg, 3 4" gives {open, door1.ogg} and {3, 4}.
    std::vector<std::vector<std::string>> expressions;
    for (const std::string& piece : Qel::Split(line, ',')) {
        std::vector<std::string> tokens;
        // Several blanks in a row leave empty tokens, which are dropped.
        for (std::string& token : Qel::Split(Qel::Trim(piece), ' '))
            if (!token.empty())
                tokens.push_back(std::move(token));
        expressions.push_back(std::move(tokens));
    }
    return expressions;
}

[[noreturn]] void Malformed(const char* problem, const std::string& line, int lineNumber)
{
    QEL_PANIC(Qel::Sprintf("%s at line \"%s\"\n File: %s, line %d", problem, Qel::ShownInMessage(line).c_str(), SoundManager::kPresetsFile,
                           lineNumber));
}

} // namespace

std::vector<std::string> SoundManager::ListSamples(const std::string& folder, bool recursive)
{
    std::vector<std::string> names;
    std::vector<std::string> samples;
    // A folder that cannot be listed gives no samples, and PlayGroup then stays silent for its
    // group.
    if (!Qel::BundleSystem::Instance().ListFiles(names, folder, Qel::ListFilesFlag, recursive))
        return samples;
    for (const std::string& name : names) {
        // In lower case, so that "A.OGG" counts too.
        const std::string extension = Qel::ToLower(Qel::FileSystem::GetExtension(name));
        if (extension == "ogg" || extension == "wav")
            samples.push_back(Qel::FileSystem::CombinePath(folder, name));
    }
    return samples;
}

void SoundManager::Init()
{
    // A start begins from nothing: the picks, holds and presets of an earlier start (the same
    // process playing a second game) would draw the random stream otherwise and read every
    // preset twice.
    Clear();
    for (int i = 0; i < kGroupCount; ++i)
        m_groups[size_t(i)].samples = ListSamples(kGroupFolders[i]);
    for (int i : {FriendGet, FriendAdd, FriendLost})
        m_groups[size_t(i)].holdTime = kFriendHoldTime;
    // The listing goes into sub folders, so it repeats the groups' files; PrepareSamples uses it.
    m_folderSamples = ListSamples(kSoundFolder, true);
    LoadPresets();
}

void SoundManager::Clear()
{
    // Fresh groups also have recent picks of -1 and a playedCount of -1, which leaves the
    // per-frame limits off until the next Update.
    m_groups = {};
    m_presets.clear();
    m_presetNames.clear();
    m_folderSamples.clear();
}

void SoundManager::PrepareSamples() const
{
    Qel::SoundSystem& sound = Qel::SoundSystem::Instance();
    for (const SoundGroup& group : m_groups)
        for (const std::string& sample : group.samples)
            sound.Prepare(sample, false);
    // Preset files are kept relative to the sound folder, unlike the group samples, which hold the
    // whole path.
    for (const auto& [name, preset] : m_presets)
        for (const auto& [cue, samples] : preset.cues)
            for (const SoundSample& sample : samples)
                sound.Prepare(Qel::FileSystem::CombinePath(kSoundFolder, sample.file), false);
    for (const std::string& sample : m_folderSamples)
        sound.Prepare(sample, false);
}

void SoundManager::LoadPresets()
{
    Qel::FileStream stream(kPresetsFile, Qel::ModeRead | Qel::ModeShareRead);
    std::string current;
    bool haveCurrent = false;
    int lineNumber = 0;
    while (std::optional<std::string> line = Qel::ReadLine(stream)) {
        // Skipped lines count as well, so messages name the line of the file.
        ++lineNumber;
        if (line->size() < 2 || line->starts_with("//"))
            continue;
        // Expressions after the first one are read but mean nothing.
        const std::vector<std::vector<std::string>> expressions = ParseExpressions(*line);
        // Two tokens exactly: "preset Door" or, below one, a cue and its file such as "open
        // door1.ogg".
        if (expressions.empty() || expressions[0].size() != 2)
            Malformed("invalid expression", *line, lineNumber);
        const std::vector<std::string>& first = expressions[0];
        if (first[0] == "preset") {
            current = first[1];
            haveCurrent = true;
            // Kept for each preset line; m_presets gets its entry only with the first cue line.
            m_presetNames.push_back(current);
            continue;
        }
        if (!haveCurrent)
            Malformed("preset not defined", *line, lineNumber);
        // A preset or cue named again adds to the samples it already has.
        m_presets[current].cues[first[0]].push_back(SoundSample{first[1], false});
    }
}

void SoundManager::Update(int32_t milliseconds)
{
    for (SoundGroup& group : m_groups) {
        // Takes the count from its starting -1 to 0, which turns the per-frame limits on.
        group.playedCount = 0;
        group.holdTimer = std::max(0, group.holdTimer - milliseconds);
    }
    for (auto& [name, preset] : m_presets)
        for (auto& [cue, samples] : preset.cues)
            for (SoundSample& sample : samples)
                sample.startedThisFrame = false;
}

SoundGroup& SoundManager::GetGroup(int index)
{
    if (index < 0 || index >= kGroupCount)
        QEL_PANIC(Qel::Sprintf("invalid sound group index: %d", index));
    return m_groups[size_t(index)];
}

void SoundManager::PlayGroup(int index, float volume, float pan)
{
    SoundGroup& group = GetGroup(index);
    if (group.samples.empty())
        return;
    // A request during the hold is dropped and ends the hold: the next one plays.
    if (group.holdTimer > 0) {
        group.holdTimer = 0;
        return;
    }
    const int count = int(group.samples.size());
    // One sample must stay free to pick: a folder of 2 avoids the last 1, of 10 the last 3, of 1
    // none.
    const int avoided = std::min(count - 1, SoundGroup::kRecentCount);
    auto isRecent = [&](int pick) {
        return std::find(group.recent.begin(), group.recent.begin() + avoided, pick) != group.recent.begin() + avoided;
    };
    int pick = Qel::RandomInt(count, 0);
    // Bounded, so that bad luck cannot loop for long: the fifth pick stands even if it is recent.
    for (int picks = 1; picks < kMaxPicks && isRecent(pick); ++picks)
        pick = Qel::RandomInt(count, 0);

    if (group.playedCount >= 0) {
        const auto played = group.playedThisFrame.begin();
        // A refusal here or below leaves the recent picks and the hold timer as they were.
        if (std::find(played, played + group.playedCount, pick) != played + group.playedCount)
            return;
        if (group.playedCount == SoundGroup::kRecentCount)
            return;
        group.playedThisFrame[size_t(group.playedCount++)] = pick;
    }
    if (avoided > 0) {
        // Drops the oldest and appends the new: with three avoided, 4, 7, 1 and pick 2 become 7,
        // 1, 2.
        std::copy(group.recent.begin() + 1, group.recent.begin() + avoided, group.recent.begin());
        group.recent[size_t(avoided - 1)] = pick;
    }
    // Groups without a holdTime set 0 here and so never drop a request.
    group.holdTimer = group.holdTime;

    Qel::SoundSystem& sound = Qel::SoundSystem::Instance();
    const uint32_t channel = sound.PlaySound(Qel::SoundGroupType::SFX, group.samples[size_t(pick)]);
    sound.SetChannelVolume(channel, volume, 0.0f);
    sound.SetChannelPan(channel, pan, 0.0f);
    sound.ResumeChannel(channel, 0.0f);
}

uint32_t SoundManager::PlayPreset(const std::string& presetName, const std::string& cueName, float volume, float pan,
                                  bool loop)
{
    if (presetName.empty())
        return 0;
    auto preset = m_presets.find(presetName);
    if (preset == m_presets.end()) {
        // The empty entry left behind keeps the warning to once a name.
        Qel::Warning(Qel::Sprintf("sound preset %s is not defined in %s\n", Qel::ShownInMessage(presetName).c_str(), kPresetsFile));
        preset = m_presets.emplace(presetName, SoundPreset()).first;
    }
    // Checked after the look-up, so an undefined preset is warned about even without a cue.
    if (cueName.empty())
        return 0;
    auto cue = preset->second.cues.find(cueName);
    if (cue == preset->second.cues.end()) {
        Qel::Warning(Qel::Sprintf("sound cue %s of preset %s is not defined in %s\n", Qel::ShownInMessage(cueName).c_str(),
                                  Qel::ShownInMessage(presetName).c_str(), kPresetsFile));
        cue = preset->second.cues.emplace(cueName, std::vector<SoundSample>()).first;
    }
    std::vector<SoundSample>& samples = cue->second;
    // Cues entered by the warning above end here, on this and later calls.
    if (samples.empty())
        return 0;
    SoundSample& sample = samples[size_t(Qel::RandomInt(int(samples.size()), 0))];

    Qel::SoundSystem& sound = Qel::SoundSystem::Instance();
    const uint32_t channel =
        sound.PlaySound(Qel::SoundGroupType::SFX, Qel::FileSystem::CombinePath(kSoundFolder, sample.file));
    sound.SetChannelPriority(channel, kPresetPriority);
    sound.SetChannelVolume(channel, volume, 0.0f);
    sound.SetChannelPan(channel, pan, 0.0f);
    if (loop)
        sound.SetChannelLoopCount(channel, -1);
    // Later copies of a sample in one frame start at a random position; the first is not moved.
    if (sample.startedThisFrame)
        sound.SetChannelPosition(channel, uint32_t(Qel::RandomInt(kCopyOffsetRange, 0)));
    sample.startedThisFrame = true;
    sound.ResumeChannel(channel, 0.0f);
    return channel;
}
