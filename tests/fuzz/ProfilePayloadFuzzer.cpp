// Feeds arbitrary bytes to the game data as the payload of a stored profile file. A payload that
// is refused must say why and leave the game data as it was. One that is taken is played with as
// the menus and the in-game screen would (players chosen, deleted and added, results recorded,
// helpers and achievements unlocked), then written, read back and written again: both writes
// must be the same bytes.
//
// With the first byte odd, the rest drives the writer instead: profiles with any names, numbers,
// flags, level records and saved games are written and must read back exactly.
//
// The first byte also shrinks the lexer's window, so that window boundaries fall inside every
// kind of token and between a section and the raw saved game behind it.

#include "src/Game/Achievements.h"
#include "src/Game/GameData.h"
#include "src/Game/LevelList.h"

#include "QelEngine/Common/Lexer.h"
#include "QelEngine/Common/MemoryStream.h"

#include "FuzzSupport.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

std::string Payload(const GameData& data, const GameSettings& settings)
{
    Qel::MemoryStream stream(0, Qel::MemoryStream::AutoResize);
    data.WritePayload(stream, settings);
    return std::string(reinterpret_cast<const char*>(stream.GetData()), static_cast<size_t>(stream.GetSize()));
}

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

bool IsVolume(float volume)
{
    return volume >= 0.0f && volume <= 1.0f;
}

// Writes the game data, reads it into other game data, and writes that: the same bytes, and the
// settings that the reader gives are the ones written.
void CheckWritesReadBack(const GameData& data, const GameSettings& settings)
{
    const std::string written = Payload(data, settings);
    Qel::MemoryStream stream(written.data(), static_cast<int32_t>(written.size()), 0);
    GameData read;
    GameSettings readSettings;
    std::string error;
    Check(read.ReadPayload(stream, "written", readSettings, error));
    Check(read.GetProfileCount() == data.GetProfileCount() && read.GetCurrentIndex() == data.GetCurrentIndex());
    Check(Payload(read, readSettings) == written);
}

// What the screens do with the players: only through the operations they call.
void Play(GameData& data, FuzzedDataProvider& input)
{
    for (int i = 0; i < data.GetProfileCount(); ++i) {
        data.SetCurrentProfile(i);
        Profile& profile = *data.GetCurrentProfile();
        const int achievement = input.ConsumeIntegralInRange<int>(0, AchievementCount - 1);
        const bool had = IsAchievementUnlocked(achievement);
        Check(UnlockAchievement(achievement) != had);
        Check(IsAchievementUnlocked(achievement) && !UnlockAchievement(achievement));
        profile.helperState.Unlock(input.ConsumeIntegralInRange<int>(0, HelperState::kHelperKindCount - 1));
        Check(profile.helperState.AnyUnlocked());
        const bool played = !profile.levelResults.empty();
        const std::string level = played ? profile.levelResults.front().levelName : "Data/Levels/Level01.vql";
        const LevelResult old = profile.GetLevelResult(level);
        const int32_t score = input.ConsumeIntegral<int32_t>();
        const int32_t stars = input.ConsumeIntegralInRange<int>(0, Profile::kTopStars);
        profile.RecordLevelResult(level, score, stars);
        Check(profile.GetLevelResult(level).score == (played ? std::max(old.score, score) : score));
        Check(profile.CountTopRankedLevels() >= 0);
        if (input.ConsumeBool())
            profile.DeleteSavedGame();
    }
    if (data.GetProfileCount() > 0 && input.ConsumeBool())
        data.DeleteProfile(input.ConsumeIntegralInRange<int>(0, data.GetProfileCount() - 1));
    data.AddProfile(input.ConsumeRandomLengthString(64), input.ConsumeBool());
}

void ReadPayload(const uint8_t* data, size_t size)
{
    GameData& game = GetGameData();
    game.Clear();
    game.AddProfile("before", true);
    const GameSettings some{0.5f, 0.25f, true};
    const std::string before = Payload(game, some);

    Qel::MemoryStream stream(data, static_cast<int32_t>(size), 0);
    GameSettings settings;
    std::string error;
    if (!game.ReadPayload(stream, "fuzz", settings, error)) {
        Check(!error.empty() && Payload(game, some) == before);
        return;
    }
    Check(IsVolume(settings.musicVolume) && IsVolume(settings.effectsVolume));
    Check(game.GetCurrentIndex() >= -1 && game.GetCurrentIndex() < game.GetProfileCount());
    CheckWritesReadBack(game, settings);

    FuzzedDataProvider input(data, size);
    Play(game, input);
    CheckWritesReadBack(game, settings);
    game.Clear();
}

void WriteProfiles(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    GameData game;
    const int count = input.ConsumeIntegralInRange<int>(0, GameData::kMaxProfiles);
    for (int i = 0; i < count; ++i) {
        Profile& profile = *game.AddProfile(input.ConsumeRandomLengthString(100), input.ConsumeBool());
        // The game holds story positions on the story's levels only (the reader clamps others).
        profile.storyPosition = input.ConsumeIntegralInRange<int32_t>(0, kStoryLevelCount - 1);
        profile.furthestStoryPosition = input.ConsumeIntegralInRange<int32_t>(0, kStoryLevelCount - 1);
        profile.completed = input.ConsumeBool();
        for (int entry = 0; entry < HelperState::kEntryCount; ++entry)
            profile.helperState[entry] = input.ConsumeIntegral<int32_t>();
        const int records = input.ConsumeIntegralInRange<int>(0, 60);
        for (int r = 0; r < records; ++r)
            profile.levelResults.push_back(
                {input.ConsumeRandomLengthString(40), input.ConsumeIntegral<int32_t>(), input.ConsumeIntegral<int32_t>()});
        for (bool& flag : profile.achievements)
            flag = input.ConsumeBool();
        for (bool& flag : profile.levelsWithoutReload)
            flag = input.ConsumeBool();
        for (bool& flag : profile.levelsWithoutLure)
            flag = input.ConsumeBool();
        if (input.ConsumeBool()) {
            const std::string saved = input.ConsumeRandomLengthString(200);
            profile.SetSavedGame(std::make_unique<Qel::MemoryStream>(saved.data(), static_cast<int32_t>(saved.size()),
                                                                     Qel::MemoryStream::AutoResize));
        }
    }
    // Any volume at all: what the sound system holds is written as a volume the reader takes.
    const GameSettings settings{input.ConsumeFloatingPoint<float>(), input.ConsumeFloatingPoint<float>(),
                                input.ConsumeBool()};
    CheckWritesReadBack(game, settings);

    // The fields themselves come back, not only their text.
    const std::string written = Payload(game, settings);
    Qel::MemoryStream stream(written.data(), static_cast<int32_t>(written.size()), 0);
    GameData read;
    GameSettings readSettings;
    std::string error;
    Check(read.ReadPayload(stream, "written", readSettings, error));
    Check(readSettings.fullscreen == settings.fullscreen);
    for (int i = 0; i < count; ++i) {
        const Profile& a = game.GetProfile(i);
        const Profile& b = read.GetProfile(i);
        Check(a.name == b.name && a.storyPosition == b.storyPosition &&
              a.furthestStoryPosition == b.furthestStoryPosition && a.completed == b.completed &&
              a.helperState == b.helperState && a.levelResults == b.levelResults && a.achievements == b.achievements &&
              a.levelsWithoutReload == b.levelsWithoutReload && a.levelsWithoutLure == b.levelsWithoutLure);
        const int32_t savedA = a.GetSavedGame() ? a.GetSavedGame()->GetSize() : 0;
        const int32_t savedB = b.GetSavedGame() ? b.GetSavedGame()->GetSize() : 0;
        Check(savedA == savedB);
        Check(savedA == 0 || std::equal(a.GetSavedGame()->GetData(), a.GetSavedGame()->GetData() + savedA,
                                        b.GetSavedGame()->GetData()));
    }
}

} // namespace

namespace Fuzz {
int PayloadInput(const uint8_t* data, size_t size);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int result = Fuzz::PayloadInput(data, size);
    Fuzz::CheckHeaps();
    return result;
}

int Fuzz::PayloadInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // 0 keeps the lexer's own window.
    Qel::Detail::SetLexerWindowSize((data[0] >> 1) % 33);
    if (data[0] & 1)
        WriteProfiles(data + 1, size - 1);
    else
        ReadPayload(data + 1, size - 1);
    return 0;
}
