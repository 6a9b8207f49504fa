#pragma once
// One player: name, story progress, the helper state carried between levels, the checkpoint of
// the level in progress, achievements, per-level flags and the best result of every level played.
// The game data keeps the profiles and stores each as one "Profile" section of the profile
// payload, followed by the raw bytes of its saved game.

#include "src/Game/Achievements.h"
#include "src/Game/HelperState.h"
#include "src/Game/LevelList.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Qel {
class MemoryStream;
class Stream;
} // namespace Qel

// The best result of one level file.
struct LevelRecord {
    std::string levelName;
    int32_t bestScore = 0;
    int32_t bestStars = 0;

    bool operator==(const LevelRecord& other) const = default;
};

struct LevelResult {
    int32_t score = 0;
    int32_t stars = 0;
};

class Profile {
public:
    // Stars of a level run from 0 to 4; a record with 4 is top ranked.
    static constexpr int32_t kTopStars = 4;
    // The first story levels that have an angler fish to avoid.
    static constexpr int kLureLevelCount = 10;
    // The longest name in bytes: far more than the new-player dialog lets a player type; a longer
    // name, which only an edited file holds, is cut there when read.
    static constexpr size_t kLongestName = 256;

    Profile();
    explicit Profile(std::string name);
    ~Profile();
    Profile(Profile&&) noexcept;
    Profile& operator=(Profile&&) noexcept;

    // The record of that level, (0, 0) without one.
    LevelResult GetLevelResult(const std::string& levelName) const;
    // Keeps the higher score and the higher stars of the stored and the new result, each on its
    // own; a level without a record gets one.
    void RecordLevelResult(const std::string& levelName, int32_t score, int32_t stars);
    int CountTopRankedLevels() const;

    // The checkpoint of the level in progress, null when there is none.
    Qel::MemoryStream* GetSavedGame() const { return savedGame.get(); }
    void SetSavedGame(std::unique_ptr<Qel::MemoryStream> stream);
    void DeleteSavedGame();

    // Appends the "Profile" section (a pretty text archive) and the saved game's bytes.
    void Save(Qel::Stream& stream) const;
    // Reads what Save wrote, from the stream's position to the end of the saved game; the profile
    // changes only when all of it was read. Bad content is an archive error (ArchiveError.h)
    // naming sourceName and the line.
    void Load(Qel::Stream& stream, int32_t version, const std::string& sourceName);

    std::string name;
    HelperState helperState;
    // Story index (0..49) of the next level to play, and the highest reached.
    int32_t storyPosition = 0;
    int32_t furthestStoryPosition = 0;
    // The last story level has been finished.
    bool completed = false;
    std::unique_ptr<Qel::MemoryStream> savedGame;
    std::array<bool, AchievementCount> achievements{};
    // Per story index: finished without restoring a checkpoint.
    std::array<bool, kStoryLevelCount> levelsWithoutReload{};
    // Per story index 0..9: finished without being bitten by an angler fish.
    std::array<bool, kLureLevelCount> levelsWithoutLure{};
    std::vector<LevelRecord> levelResults;
};
