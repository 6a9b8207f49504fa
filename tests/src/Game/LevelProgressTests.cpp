// A won level booked into the profile (record, helper state, story position, per-level flags and
// the achievements it earns) and what the player's choice in the results leads to.

#include "src/Game/LevelProgress.h"

#include "src/Game/Achievements.h"
#include "src/Game/LevelList.h"
#include "src/Game/Profile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Not zero, so that the total a level ends with and the score gained in it differ: 1250 against
// 250.
constexpr int32_t kScoreBefore = 1000;

// One won level: the profile before it, how it was played, and what must come out. The table names
// only the fields that differ from these defaults, and designated initialisers must follow the
// order of declaration, so a new field has to be placed with that in mind.
struct CompletionCase {
    const char* name = "";
    int32_t story = 0;
    int32_t stars = 0;
    int32_t scoreGained = 250;
    // The level's record before, or none when bestStars is -1.
    int32_t priorScore = 0;
    // Zero stars is a real result, so it cannot stand for "no record".
    int32_t priorStars = -1;
    bool restored = false;
    bool befriended = false;
    bool anglerHit = false;
    // Clean-run flags of the level's whole stage set before, all but the level's own.
    bool restOfStageClean = false;
    // First-stage flags 0..9 set before, all but the level's own.
    bool restOfLuresAvoided = false;
    // Other levels' records with 4 stars; with sameLevelTop the level's own record is one of them.
    int topRecords = 0;
    // Takes the level's own earlier record out of the count of others, so topRecords stays the
    // total before the level is won.
    bool sameLevelTop = false;
    int32_t furthestBefore = 0;
    // Expected.
    int32_t storyAfter = 0;
    // Only ever rises: a replay of story 3 with 20 reached leaves 20.
    int32_t furthestAfter = 0;
    bool completed = false;
    int32_t bestScore = 250;
    int32_t bestStars = 0;
    // In the order they are handed out, since the whole vector is compared.
    std::vector<int32_t> awards = {};
};

// The key under which the profile keeps the level's result. Numbers start at 1 and are not padded:
// story 0 is "Data/Levels/Level1.vql".
std::string LevelFile(int32_t story)
{
    return "Data/Levels/Level" + std::to_string(story + 1) + ".vql";
}

} // namespace

TEST(LevelCompletion, CompletionBooksTheLevelAndAwardsItsAchievements)
{
    // The cases mostly come in pairs around a condition, so that an award is seen both given and
    // withheld: story 3 with and without a friend made, story 9 in one run and from a checkpoint,
    // story 30 with 4 and with 3 stars. Winning story 49 sends the position back to 0 and marks
    // the profile completed, while the furthest position stays at 49.
    const CompletionCase cases[] = {
        {.name = "a plain first level", .story = 0, .stars = 2, .storyAfter = 1, .furthestAfter = 1, .bestStars = 2},
        {.name = "the last lure avoided, 4 stars", .story = 0, .stars = 4, .restOfLuresAvoided = true,
         .storyAfter = 1, .furthestAfter = 1, .bestStars = 4,
         .awards = {AchievementNotEasilyBaited, AchievementStar}},
        {.name = "the last lure level, but bitten", .story = 5, .stars = 1, .anglerHit = true,
         .restOfLuresAvoided = true, .storyAfter = 6, .furthestAfter = 6, .bestStars = 1},
        {.name = "story 3 without a friend made", .story = 3, .stars = 1, .storyAfter = 4, .furthestAfter = 4,
         .bestStars = 1, .awards = {AchievementPacifist}},
        {.name = "story 3 with an enemy befriended", .story = 3, .stars = 1, .befriended = true, .storyAfter = 4,
         .furthestAfter = 4, .bestStars = 1},
        {.name = "an earlier level replayed keeps the furthest position", .story = 3, .stars = 0, .befriended = true,
         .furthestBefore = 20, .storyAfter = 4, .furthestAfter = 20, .bestStars = 0},
        {.name = "story 9, stage one clean, 4 stars", .story = 9, .stars = 4, .restOfStageClean = true,
         .storyAfter = 10, .furthestAfter = 10, .bestStars = 4,
         .awards = {AchievementIncandescent, AchievementStar, AchievementUnderTheHood}},
        {.name = "story 9 from a checkpoint: no clean run", .story = 9, .stars = 3, .restored = true,
         .restOfStageClean = true, .storyAfter = 10, .furthestAfter = 10, .bestStars = 3},
        {.name = "story 27 with 4 stars", .story = 27, .stars = 4, .storyAfter = 28, .furthestAfter = 28,
         .bestStars = 4, .awards = {AchievementStar, AchievementPuzzling}},
        {.name = "story 30 with 4 stars", .story = 30, .stars = 4, .storyAfter = 31, .furthestAfter = 31,
         .bestStars = 4, .awards = {AchievementStar, AchievementPuzzling}},
        {.name = "story 33 with 4 stars", .story = 33, .stars = 4, .storyAfter = 34, .furthestAfter = 34,
         .bestStars = 4, .awards = {AchievementStar, AchievementPuzzling}},
        {.name = "story 30 with 3 stars", .story = 30, .stars = 3, .storyAfter = 31, .furthestAfter = 31,
         .bestStars = 3},
        {.name = "story 48", .story = 48, .stars = 1, .storyAfter = 49, .furthestAfter = 49, .bestStars = 1},
        {.name = "the last level in a clean run", .story = 49, .stars = 2, .storyAfter = 0, .furthestAfter = 49,
         .completed = true, .bestStars = 2, .awards = {AchievementGlowPower, AchievementMrInvincible}},
        {.name = "the last level from a checkpoint", .story = 49, .stars = 2, .restored = true, .storyAfter = 0,
         .furthestAfter = 49, .completed = true, .bestStars = 2, .awards = {AchievementGlowPower}},
        {.name = "the tenth record with 4 stars", .story = 12, .stars = 4, .topRecords = 9, .storyAfter = 13,
         .furthestAfter = 13, .bestStars = 4, .awards = {AchievementStar, AchievementSuperStar}},
        {.name = "a ninth record with 4 stars again", .story = 12, .stars = 4, .priorScore = 900, .priorStars = 4,
         .topRecords = 9, .sameLevelTop = true, .storyAfter = 13, .furthestAfter = 13, .bestScore = 900,
         .bestStars = 4, .awards = {AchievementStar}},
        {.name = "the fiftieth record with 4 stars", .story = 12, .stars = 4, .topRecords = 49, .storyAfter = 13,
         .furthestAfter = 13, .bestStars = 4,
         .awards = {AchievementStar, AchievementSuperStar, AchievementUniverseMaster}},
        {.name = "a repeated completion keeps the better of each", .story = 14, .stars = 2, .scoreGained = 300,
         .priorScore = 5000, .priorStars = 3, .storyAfter = 15, .furthestAfter = 15, .bestScore = 5000,
         .bestStars = 3},
    };
    for (const CompletionCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new profile for each case, as flags and records left from one would earn awards in the
        // next.
        Profile profile("Tester");
        profile.helperState[HelperState::Score] = kScoreBefore;
        profile.helperState[HelperState::CoinsHeld] = 40;
        profile.furthestStoryPosition = c.furthestBefore;
        profile.storyPosition = c.story;
        const int stage = c.story / kLevelsPerStage;
        // The level's own flag is left false, so a clean stage can only come from CompleteLevel
        // setting the last one. For story 9 the flags before it are true and flag 9 is not. When
        // the case does not ask for this, the loop ends before its first step.
        for (int i = 0; c.restOfStageClean && i < kLevelsPerStage; ++i)
            profile.levelsWithoutReload[size_t(stage * kLevelsPerStage + i)] = i != c.story % kLevelsPerStage;
        // The same for the lure flags: for story 5 all but flag 5 are set, and the bite then keeps
        // that one false.
        for (int i = 0; c.restOfLuresAvoided && i < Profile::kLureLevelCount; ++i)
            profile.levelsWithoutLure[size_t(i)] = i != c.story;
        const std::string file = LevelFile(c.story);
        // Stored under the same file name the outcome carries, otherwise the new result would not
        // meet the old one.
        if (c.priorStars >= 0)
            profile.RecordLevelResult(file, c.priorScore, c.priorStars);
        // Nine others and this level make the tenth record with 4 stars. With sameLevelTop there
        // are eight others and the level's own old record, still nine after the replay, so no
        // award for ten.
        for (int i = 0; i < c.topRecords - (c.sameLevelTop ? 1 : 0); ++i)
            profile.RecordLevelResult("Data/Levels/Other" + std::to_string(i) + ".vql", 10, 4);

        LevelOutcome outcome;
        outcome.levelFile = file;
        outcome.storyPosition = c.story;
        // A copy, as the profile must still hold the old state when CompleteLevel is called: the
        // score gained is the difference between the two.
        outcome.helperState = profile.helperState;
        // The helper state carries the running total, not the gain.
        outcome.helperState[HelperState::Score] = kScoreBefore + c.scoreGained;
        // Differs from the profile's 40, which shows that the coins are replaced and not added up:
        // 77 is expected, not 117.
        outcome.helperState[HelperState::CoinsHeld] = 77;
        // A change beside score and coins, so the comparison below also notices a helper level
        // that was not taken over.
        outcome.helperState.SetHelperLevel(HelperState::Sonar, 2);
        outcome.stars = c.stars;
        outcome.notRestored = !c.restored;
        outcome.enemyBefriended = c.befriended;
        outcome.hitByAngler = c.anglerHit;

        std::vector<int32_t> awarded;
        const LevelResults results =
            CompleteLevel(profile, outcome, [&](int32_t id) { awarded.push_back(id); });

        // Checks ids, order and number at once, so an award given twice fails as well.
        EXPECT_EQ(awarded, c.awards);
        EXPECT_EQ(profile.storyPosition, c.storyAfter);
        EXPECT_EQ(profile.furthestStoryPosition, c.furthestAfter);
        EXPECT_EQ(profile.completed, c.completed);
        EXPECT_EQ(profile.levelsWithoutReload[size_t(c.story)], !c.restored);
        // Lure flags are kept for the first levels only, and a later story would index past them.
        if (c.story < Profile::kLureLevelCount) {
            EXPECT_EQ(profile.levelsWithoutLure[size_t(c.story)], !c.anglerHit);
        }
        EXPECT_TRUE(profile.helperState == outcome.helperState) << "the level's helper state is the profile's now";
        // In order: the level's number from 1, the score gained, its stars, the best score, the
        // best stars and the coins held. The repeated completion of story 14 gives 15, 300, 2,
        // 5000, 3 and 77.
        EXPECT_EQ(results, (LevelResults{c.story + 1, c.scoreGained, c.stars, c.bestScore, c.bestStars, 77}));
        // The stored record must agree with the results shown.
        EXPECT_EQ(profile.GetLevelResult(file).score, c.bestScore);
        EXPECT_EQ(profile.GetLevelResult(file).stars, c.bestStars);
    }
}

TEST(LevelCompletion, TheScoreGainedStaysInTheIntRange)
{
    Profile profile("Tester");
    // From the smallest to the largest int is a gain of 4294967295, twice what int32_t can hold,
    // so the result stops at INT32_MAX instead of wrapping to -1.
    profile.helperState[HelperState::Score] = INT32_MIN;
    LevelOutcome outcome;
    outcome.levelFile = LevelFile(0);
    outcome.helperState[HelperState::Score] = INT32_MAX;
    EXPECT_EQ(CompleteLevel(profile, outcome, [](int32_t) {}).score, INT32_MAX);
}

TEST(LevelCompletion, TheChoiceInTheResultsDecidesWhatComesNext)
{
    using C = Continuation;
    struct Case {
        ResultsChoice choice;
        int32_t story;
        // Decides between the helper dialog and starting the level at once, where no cut scene
        // comes first.
        bool helper;
        C expected;
    };
    // Going to the stage selection leaves the results open and does not advance.
    const C select{.next = C::StageSelect, .closeResults = false};
    const C helper{.next = C::HelperDialog};
    const C start{.next = C::StartLevel};
    // Advance marks a Continue that moves on to the next level; the replay plans above are the
    // same steps without it.
    const C nextHelper{.next = C::HelperDialog, .advance = true};
    const C nextStart{.next = C::StartLevel, .advance = true};
    // After the last level there is no next one, so this plan does not set advance.
    const C final{.next = C::FinalCutScene, .cutScene = "FinalCutScene.scene", .slides = 4};
    // The end of a stage still advances, but its cut scene takes the place of the helper dialog or
    // level start.
    auto stageEnd = [](const char* scene, int32_t slides) {
        return C{.next = C::StageCutScene, .advance = true, .cutScene = scene, .slides = slides};
    };
    // Each stage end is tried with all three choices, since only Continue may lead to a cut scene:
    // story 9 continued plays the first one, with or without a helper, while replayed it just
    // starts again. Story 12 lies inside a stage and shows the plain paths.
    const Case cases[] = {
        {ResultsChoice::Continue, 9, false, stageEnd("EndOfStage1CutScene.scene", 3)},
        {ResultsChoice::Continue, 9, true, stageEnd("EndOfStage1CutScene.scene", 3)},
        {ResultsChoice::Continue, 19, false, stageEnd("EndOfStage2CutScene.scene", 3)},
        {ResultsChoice::Continue, 29, true, stageEnd("EndOfStage3CutScene.scene", 2)},
        {ResultsChoice::Continue, 39, false, stageEnd("EndOfStage4CutScene.scene", 2)},
        {ResultsChoice::Continue, 49, false, final},
        {ResultsChoice::Continue, 49, true, final},
        {ResultsChoice::Continue, 12, false, nextStart},
        {ResultsChoice::Continue, 12, true, nextHelper},
        {ResultsChoice::Replay, 9, false, start},
        {ResultsChoice::Replay, 19, true, helper},
        {ResultsChoice::Replay, 29, false, start},
        {ResultsChoice::Replay, 39, true, helper},
        {ResultsChoice::Replay, 49, false, start},
        {ResultsChoice::Replay, 49, true, helper},
        {ResultsChoice::Replay, 12, false, start},
        {ResultsChoice::Select, 9, true, select},
        {ResultsChoice::Select, 19, false, select},
        {ResultsChoice::Select, 29, true, select},
        {ResultsChoice::Select, 39, false, select},
        {ResultsChoice::Select, 49, true, select},
        {ResultsChoice::Select, 12, false, select},
    };
    for (const Case& c : cases) {
        // The third argument is the position after the win, as CompleteLevel leaves it in the
        // profile: 12 gives 13, and 49 wraps to 0. The story just played is passed beside it,
        // because that is the one a stage end is known by.
        const C plan = PlanContinuation(c.choice, c.story, (c.story + 1) % kStoryLevelCount, c.helper);
        EXPECT_EQ(plan, c.expected) << int(c.choice) << " at " << c.story << (c.helper ? " with" : " without")
                                    << " a helper: next " << plan.next << " " << plan.cutScene;
    }
}
