/*
 * Books a won level into the profile and works out what follows its results. CompleteLevel first
 * measures the outcome against the profile as it was before the level, then overwrites the
 * profile, moves the story on and hands out achievements, so the order of its steps matters.
 * PlanContinuation changes no state: it turns the player's choice and two story positions into a
 * plan for the caller. Story positions count from 0 here, while the level number and the
 * achievement tests count from 1.
 */
#include "src/Game/LevelProgress.h"

#include "src/Game/Achievements.h"
#include "src/Game/LevelList.h"
#include "src/Game/Profile.h"

#include <algorithm>

namespace {

// Reads count flags starting at first, so the caller has to keep the whole run inside its array.
// This lets one stage be tested as a slice of the longer per-level array.
bool AllSet(const bool* first, int count)
{
    return std::all_of(first, first + count, [](bool flag) { return flag; });
}

struct StageCutScene {
    int32_t storyPosition;
    const char* scene;
    int32_t slides;
};

// The cut scenes that end stages 1 to 4, by the story position that follows them.
constexpr StageCutScene kStageCutScenes[] = {
    {10, "EndOfStage1CutScene.scene", 3},
    {20, "EndOfStage2CutScene.scene", 3},
    {30, "EndOfStage3CutScene.scene", 2},
    {40, "EndOfStage4CutScene.scene", 2},
};

} // namespace

LevelResults CompleteLevel(Profile& profile, const LevelOutcome& outcome,
                           const std::function<void(int32_t achievement)>& award)
{
    LevelResults results;
    // The profile's score is the one from before the level. Both come from saved games, so the
    // difference is taken wide and held to the int range.
    const int64_t gained =
        int64_t(outcome.helperState[HelperState::Score]) - int64_t(profile.helperState[HelperState::Score]);
    results.score = int32_t(std::clamp<int64_t>(gained, INT32_MIN, INT32_MAX));
    results.stars = outcome.stars;
    // The record takes the points gained in this level, not the running total. It is written
    // before the best values are read back, so those already take this result into account.
    profile.RecordLevelResult(outcome.levelFile, results.score, results.stars);
    const LevelResult best = profile.GetLevelResult(outcome.levelFile);
    results.bestScore = best.score;
    results.bestStars = best.stars;

    // This has to come after the score is worked out, because the old total is lost here. With
    // 1200 points before the level and 1500 after it, the level scored 300.
    profile.helperState = outcome.helperState;
    results.coins = profile.helperState[HelperState::CoinsHeld];

    const int32_t s = outcome.storyPosition;
    const int32_t n = s + 1;
    results.levelNumber = n;
    // Position 9 gives n = 10 and the story moves there, and the furthest position never drops
    // when an old level is played again. Winning position 49 gives n = 50: the story returns to 0
    // and the furthest position stays at 49, the last valid one. A larger n leaves the story
    // alone.
    if (n < kStoryLevelCount) {
        profile.storyPosition = n;
        profile.furthestStoryPosition = std::max(profile.furthestStoryPosition, n);
    } else if (n == kStoryLevelCount) {
        profile.storyPosition = 0;
        profile.furthestStoryPosition = kStoryLevelCount - 1;
        profile.completed = true;
        award(AchievementGlowPower);
    }

    // The position is used as an array index below, so one outside 0..49 must not set a flag.
    const bool inStory = s >= 0 && s < kStoryLevelCount;
    if (outcome.notRestored && inStory) {
        profile.levelsWithoutReload[size_t(s)] = true;
        // The stage at index 2 covers flags 20 to 29. The loop stops at the first complete stage,
        // so the award is handed over at most once per level.
        for (int stage = 0; stage < kStageCount; ++stage) {
            if (AllSet(&profile.levelsWithoutReload[size_t(stage * kLevelsPerStage)], kLevelsPerStage)) {
                award(AchievementIncandescent);
                break;
            }
        }
        if (n == kStoryLevelCount)
            award(AchievementMrInvincible);
    }
    if (!outcome.hitByAngler && s >= 0 && s < Profile::kLureLevelCount) {
        profile.levelsWithoutLure[size_t(s)] = true;
        if (AllSet(profile.levelsWithoutLure.data(), Profile::kLureLevelCount))
            award(AchievementNotEasilyBaited);
    }
    // n counts from 1, so this is the level at story position 3.
    if (n == 4 && !outcome.enemyBefriended)
        award(AchievementPacifist);
    if (outcome.stars >= Profile::kTopStars) {
        award(AchievementStar);
        if (n == 10)
            award(AchievementUnderTheHood);
        else if (n == 28 || n == 31 || n == 34)
            award(AchievementPuzzling);
        // Counted after the result was recorded, so the level just won is included.
        const int topRanked = profile.CountTopRankedLevels();
        if (topRanked >= 10)
            award(AchievementSuperStar);
        if (topRanked >= 50)
            award(AchievementUniverseMaster);
    }
    return results;
}

// The order of the tests sets the priority: Select first, then the end of the story, then the end
// of a stage. Replay passes both cut scene tests by and keeps advance false.
Continuation PlanContinuation(ResultsChoice choice, int32_t completedStory, int32_t nextStory, bool helperUnlocked)
{
    Continuation plan;
    if (choice == ResultsChoice::Select) {
        plan.next = Continuation::StageSelect;
        plan.closeResults = false;
        return plan;
    }
    if (choice == ResultsChoice::Continue && completedStory == kStoryLevelCount - 1) {
        plan.next = Continuation::FinalCutScene;
        plan.cutScene = kFinalCutScene;
        plan.slides = kFinalCutSceneSlides;
        return plan;
    }
    plan.advance = choice == ResultsChoice::Continue;
    if (plan.advance) {
        // The table holds the position after the stage: winning position 9 and continuing gives
        // nextStory 10, which finds the first scene with its 3 slides.
        for (const StageCutScene& stage : kStageCutScenes) {
            if (stage.storyPosition == nextStory) {
                plan.next = Continuation::StageCutScene;
                plan.cutScene = stage.scene;
                plan.slides = stage.slides;
                return plan;
            }
        }
    }
    // Reached by Replay, and by Continue when no stage has ended. A plan with a cut scene has
    // returned earlier and does not mention the helper dialog.
    plan.next = helperUnlocked ? Continuation::HelperDialog : Continuation::StartLevel;
    return plan;
}
