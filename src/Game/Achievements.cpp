/*
 * Keeps the achievement flags in the current player's profile, which is looked up anew on each
 * call, so the answers follow a change of player.
 */
#include "src/Game/Achievements.h"

#include "src/Game/GameData.h"
#include "src/Game/Profile.h"

#include "QelEngine/Common/Log.h"

namespace {

// Read by the Achievement value, so the order must match the enum; a name left out would shift the
// later ones and leave a null pointer at the end.
constexpr const char* kAchievementNames[AchievementCount] = {
    "GlowPower",     "UniverseMaster", "Incandescent",      "WorthItsWeight", "PersonalTrainer",
    "SuperStar",     "Star",           "The100Club",        "BarrageOfBubbles", "ExplorerOfTheDeep",
    "LariatRoundup", "OohShiny",       "BFF",               "LoveTap",        "ScoutingParty",
    "Pacifist",      "UnderTheHood",   "NotEasilyBaited",   "CrowdControl",   "ScoutMaster",
    "Trespasser",    "MrInvincible",   "Puzzling",          "WallsOfJericho", "MrPopular",
};

void CheckIndex(int index)
{
    QEL_ASSERT(index >= 0 && index < AchievementCount);
}

} // namespace

const char* GetAchievementName(int index)
{
    CheckIndex(index);
    return kAchievementNames[index];
}

bool UnlockAchievement(int index)
{
    CheckIndex(index);
    GameData& data = GetGameData();
    Profile* profile = data.GetCurrentProfile();
    // A flag already set returns before MarkDirty, so meeting a condition again causes no new
    // save.
    if (!profile || profile->achievements[static_cast<size_t>(index)])
        return false;
    profile->achievements[static_cast<size_t>(index)] = true;
    data.MarkDirty();
    return true;
}

bool IsAchievementUnlocked(int index)
{
    CheckIndex(index);
    const Profile* profile = GetGameData().GetCurrentProfile();
    return profile && profile->achievements[static_cast<size_t>(index)];
}
