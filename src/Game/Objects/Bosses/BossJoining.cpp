/*
 * Carries out a beaten boss's surrender; without a running game screen the banner and the
 * all-helpers check are skipped, but the helper is still unlocked.
 */
#include "src/Game/Objects/Bosses/BossJoining.h"

#include "src/Game/GameScreenHooks.h"
#include "src/Game/HelperState.h"
#include "src/Game/HudBanner.h"
#include "src/Game/Level.h"

void BossJoining::Join(Level& level, int helperKind, Music music)
{
    GameScreenHooks* screen = GameScreenHooks::GetRunning();
    if (screen)
        screen->PlayBanner(GetJoinedBanner(helperKind));
    level.GetHelperState().Unlock(helperKind);
    if (helperKind == HelperState::Fighter)
        GameScreenHooks::UnlockAchievementAnywhere(AchievementLoveTap);
    // Comes after Unlock, so the new helper is already counted.
    if (screen)
        screen->CheckAllHelpersAchievement();
    if (music == PlayJingle)
        level.SetMusicMode(Level::HelperJingle);
}
