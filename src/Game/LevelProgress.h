#pragma once
// What a won level does to the player's profile, and what follows the level results. Both work on
// plain state (the profile, what the level reports at its end, the player's choice) so that the
// in-game screen only carries them out.

#include "src/Game/HelperState.h"

#include <cstdint>
#include <functional>
#include <string>

class Profile;

// What a won level reports at its end.
struct LevelOutcome {
    std::string levelFile;
    // The story position of the level that was played (0..49).
    int32_t storyPosition = 0;
    // The level's copy of the helper state: score, coins and helpers as the level left them.
    HelperState helperState;
    // The end-of-level rating, 0 to 4.
    int32_t stars = 0;
    // Played from its start, not from a checkpoint.
    bool notRestored = true;
    bool enemyBefriended = false;
    bool hitByAngler = false;
};

// What the level results show.
struct LevelResults {
    // The story position of the level played, counted from 1.
    int32_t levelNumber = 0;
    int32_t score = 0;
    int32_t stars = 0;
    int32_t bestScore = 0;
    int32_t bestStars = 0;
    // The coins the player can spend after the level.
    int32_t coins = 0;

    bool operator==(const LevelResults&) const = default;
};

// Books the won level into the profile: its record, the helper state, the story position and the
// per-level flags. Each achievement the level earns is handed to award, in the order the rules
// name them; award decides whether it is new. The checkpoint snapshot and saving are the caller's.
LevelResults CompleteLevel(Profile& profile, const LevelOutcome& outcome,
                           const std::function<void(int32_t achievement)>& award);

// The choices of the level results.
enum class ResultsChoice : int32_t {
    Continue = 1,
    Replay = 2,
    Select = 3,
};

// What comes after the level results.
struct Continuation {
    enum Next {
        // The stage select opens over the results, which stay to be shown again.
        StageSelect,
        // The last level is done: the final cut scene, and the in-game screen goes.
        FinalCutScene,
        // A stage is done: its cut scene, then the level (or the helper dialog first).
        StageCutScene,
        // The helper dialog, then the level.
        HelperDialog,
        // The level starts at once.
        StartLevel,
    };
    Next next = StartLevel;
    // Continue goes on to the next level of the list; the others stay on the current one.
    bool advance = false;
    // The cut scene's file and its number of slides (FinalCutScene and StageCutScene).
    std::string cutScene = {};
    int32_t slides = 0;
    // The results dialog is done with (all but StageSelect).
    bool closeResults = true;

    bool operator==(const Continuation&) const = default;
};

// The final cut scene: its file and slides.
inline constexpr const char* kFinalCutScene = "FinalCutScene.scene";
inline constexpr int32_t kFinalCutSceneSlides = 4;

// completedStory is the story position of the level just won, nextStory that of the level after
// it in the list; helperUnlocked whether the profile has any helper to choose.
Continuation PlanContinuation(ResultsChoice choice, int32_t completedStory, int32_t nextStory, bool helperUnlocked);
