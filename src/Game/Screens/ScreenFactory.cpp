#include "src/Game/ScreenFactory.h"

#include "src/Game/Screens/ChooseHelperDialog.h"
#include "src/Game/Screens/DebugWindow.h"
#include "src/Game/Screens/GetAchievementDialog.h"
#include "src/Game/Screens/InGameMenuDialog.h"
#include "src/Game/Screens/LevelCompleteDialog.h"
#include "src/Game/Screens/GameScreen.h"
#include "src/Game/Screens/Window.h"

namespace ScreenFactory {

Qel::Scene* CreateGameScreen()
{
    return new GameScreen;
}

Qel::Scene* CreateMenuScreen()
{
    return nullptr;
}

Qel::Scene* CreateSplashScreen()
{
    return nullptr;
}

Qel::Graphic* CreateDebugWindow()
{
    return new DebugWindow;
}

void AddDebugText(Qel::Graphic* debugWindow, const char* text)
{
    if (auto* window = Qel::DynamicCast<DebugWindow>(debugWindow))
        window->AddDebugText(text);
}

Qel::Scene* CreateChooseHelperDialog(const HelperState& helperState)
{
    return new ChooseHelperDialog(helperState);
}

Qel::Scene* CreateInGameMenuDialog(int32_t stage, int32_t level, bool swimmerEscaped)
{
    return new InGameMenuDialog(stage, level, swimmerEscaped);
}

Qel::Scene* CreateIngameMapScreen(Level& /*level*/)
{
    return nullptr;
}

Qel::Scene* CreateGetAchievementDialog(int32_t id, bool withOkButton)
{
    return new GetAchievementDialog(id, withOkButton);
}

Window* CreateOptionsDialog()
{
    return nullptr;
}

Window* CreateHelpDialog()
{
    return nullptr;
}

Qel::Scene* CreateLevelCompleteDialog(const LevelResults& results)
{
    return new LevelCompleteDialog(results);
}

Qel::Scene* CreateComixScreen(const std::string& /*sceneFile*/, int32_t /*slides*/, bool /*toFinalCredits*/)
{
    return nullptr;
}

Qel::Scene* CreateMapScreen(bool /*standalone*/)
{
    return nullptr;
}

} // namespace ScreenFactory
