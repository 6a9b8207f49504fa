// The menus the player lingers on make the GL driver ready for every look a level's graphics may
// take (each blend mode, a sprite alone or in a batch placed by several transforms), a look a
// frame: an effect that first shows in the middle of a level then has the driver make no code
// (20-30 ms a look with the driver's cache of code cold). Each screen is a suite of its own, so
// that under CTest the driver has made nothing for the blend modes before.

#include "Support/DriverCode.h"
#include "Support/ShellRun.h"

#include "src/Game/LevelList.h"
#include "src/Game/ScreenFactory.h"

#include "QelEngine/Common/BlendMode.h"
#include "QelEngine/Common/StringUtils.h"
#include "QelEngine/PyraSources/Common/TextureManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace DriverLooksTests {

using GameTest::ShellRun;
using QelTest::DriverCodeMappings;

// The blend modes whose first sprites (alone, then two placed by different transforms) had the
// driver make code.
std::string ModesThatMadeCode(Qel::DX8Renderer& renderer, Qel::Texture* texture)
{
    std::string modes;
    for (int32_t mode = int32_t(Qel::BlendMode::Default); mode <= int32_t(Qel::BlendMode::Opaque); ++mode) {
        const int before = DriverCodeMappings();
        const int32_t drawMode = Qel::BlendModeToDrawMode(Qel::BlendMode(mode));
        renderer.BeginRenderFrame();
        renderer.SetProjection2d(Qel::Vector2(0, 0), Qel::Vector2(1024, 768));
        Qel::SetRendererBlendMode(Qel::BlendMode(mode));
        const auto sprite = [&] {
            renderer.DrawTexturedRect2d(texture, Qel::Vector2(10, 10), Qel::Vector2(40, 40), Qel::Vector2(0, 0),
                Qel::Vector2(1, 1), 0.0f, Qel::Vector2(1, 1), Qel::Color(0xFFFFFFFFu), drawMode);
        };
        sprite();
        renderer.GetCurrentDevice().Flush();
        sprite();
        renderer.PushMatrix(false);
        renderer.MultiplyWorldMatrix(Qel::Matrix32(1, 0, 0, 1, 50, 0));
        sprite();
        renderer.PopMatrix(false);
        renderer.EndRenderFrame();
        if (DriverCodeMappings() != before)
            modes += " " + std::to_string(mode);
    }
    return modes;
}

void ExpectEveryBlendModeReadyAfterAWhileOn(const std::function<Qel::Actor*()>& open)
{
    ShellRun run(ShellRun::WithDevice);
    ScreenFactory::InstallStandIn(nullptr);
    std::vector<std::string> levels;
    for (int i = 1; i <= 50; ++i)
        levels.push_back(run.data.Path(Qel::Sprintf("Data/Levels/Level%02d.vql", i)));
    const std::string firstLevel = g_vars.FirstStoryLevel;
    g_vars.FirstStoryLevel = levels.front();
    BuildLevelList(levels);
    GetGameData().AddProfile("Ada", true);
    Qel::DX8Renderer& renderer = run.Device().renderer;
    // The program's first frame, before which nothing is made ready (launch would wait for it).
    renderer.BeginRenderFrame();
    renderer.EndRenderFrame();
    Qel::ManagedTexture* texture = Qel::TextureManager::Instance().GetTexture("data/pictures/plant");
    run.Root().GetChildren().Add(open());
    run.Frames(20, 10); // a fifth of a second on the screen
    if (texture) {
        EXPECT_EQ(ModesThatMadeCode(renderer, texture), "") << "the driver made code at the first draws in blend modes";
        texture->Release();
    } else {
        ADD_FAILURE() << "no picture to draw";
    }
    ClearLevelList();
    g_vars.FirstStoryLevel = firstLevel;
}

TEST(DriverLooksOfTheMenuGlTest, EveryBlendModeIsReadyAfterAWhileOnTheMenu)
{
    ExpectEveryBlendModeReadyAfterAWhileOn([] { return ScreenFactory::CreateMenuScreen(); });
}

TEST(DriverLooksOfTheStageMapGlTest, EveryBlendModeIsReadyAfterAWhileOnTheStageMap)
{
    ExpectEveryBlendModeReadyAfterAWhileOn([] { return ScreenFactory::CreateMapScreen(true); });
}

} // namespace DriverLooksTests
