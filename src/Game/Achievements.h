#pragma once
// The game's 25 achievements. Each is a flag of the current player's profile that, once set,
// stays set. The conditions are checked where things happen (creatures, props, the in-game
// screen, the helper dialog), and all of them end here. Callers in play go through the in-game
// screen, which announces an achievement the first time it is unlocked.

#include <cstdint>

// The indices; the names are also the markers that the achievement dialog and the trophy room
// play to show one.
enum Achievement : int32_t {
    AchievementGlowPower = 0,          // the last story level finished
    AchievementUniverseMaster = 1,     // on a 4-star finish, 50 level records have 4 stars
    AchievementIncandescent = 2,       // a whole stage finished without restoring a checkpoint
    AchievementWorthItsWeight = 3,     // more than 4999 coins collected in total
    AchievementPersonalTrainer = 4,    // all eight helpers at upgrade level 3
    AchievementSuperStar = 5,          // on a 4-star finish, 10 level records have 4 stars
    AchievementStar = 6,               // a level finished with 4 stars
    AchievementThe100Club = 7,         // more than 100 enemies converted by touch
    AchievementBarrageOfBubbles = 8,   // more than 100 enemies converted by the train's bullets
    AchievementExplorerOfTheDeep = 9,  // more than 49 secret areas found
    AchievementLariatRoundup = 10,     // a big enemy converted while not caught
    AchievementOohShiny = 11,          // more than 499 coins collected in total
    AchievementBFF = 12,               // all eight helpers unlocked
    AchievementLoveTap = 13,           // the fighter boss joins as a helper
    AchievementScoutingParty = 14,     // more than 24 secret areas found
    AchievementPacifist = 15,          // story level 4 finished without converting a creature
    AchievementUnderTheHood = 16,      // story level 10 finished with 4 stars
    AchievementNotEasilyBaited = 17,   // the first 10 story levels finished without a lure's bite
    AchievementCrowdControl = 18,      // 500 or more friends brought home in total
    AchievementScoutMaster = 19,       // the scout at upgrade level 3
    AchievementTrespasser = 20,        // more than 9 secret areas found
    AchievementMrInvincible = 21,      // the last story level finished without restoring a checkpoint
    AchievementPuzzling = 22,          // story level 28, 31 or 34 finished with 4 stars
    AchievementWallsOfJericho = 23,    // a creature crushed by a moving blocker
    AchievementMrPopular = 24,         // more than 49 friends brought home in total
    AchievementCount = 25
};

// An index outside 0..24 is an assertion failure in all three.
const char* GetAchievementName(int index);
// Sets the current profile's flag and marks the game data for saving. True only when the flag
// was not set before; without a current profile nothing is recorded and the answer is false.
bool UnlockAchievement(int index);
// The current profile's flag; false without a current profile.
bool IsAchievementUnlocked(int index);
