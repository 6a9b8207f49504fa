/*
 * Keeps one global pointer to the running screen, not owned here, and routes achievements by it.
 */
#include "src/Game/GameScreenHooks.h"

namespace {

GameScreenHooks* g_runningScreen = nullptr;

} // namespace

GameScreenHooks* GameScreenHooks::GetRunning()
{
    return g_runningScreen;
}

void GameScreenHooks::SetRunning(GameScreenHooks* screen)
{
    g_runningScreen = screen;
}

bool GameScreenHooks::UnlockAchievementAnywhere(Achievement id)
{
    if (g_runningScreen)
        return g_runningScreen->UnlockAchievement(id);
    // The leading :: picks the free function over the member.
    return ::UnlockAchievement(id);
}
