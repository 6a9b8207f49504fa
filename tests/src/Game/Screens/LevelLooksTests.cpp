// A level made by the in-game screen after the program's first frame has the driver ready for
// every look its graphics may take (each blend mode, a sprite alone or in a batch placed by
// several transforms): an effect that first shows in the middle of play has the driver make no
// code then (20-30 ms a look with the driver's cache of code cold).

#include "Support/DemoScreen.h"
#include "Support/DriverCode.h"
#include "Support/TestLevel.h"

#include "QelEngine/Common/BlendMode.h"
#include "QelEngine/PyraSources/Common/TextureManager.h"

#include <gtest/gtest.h>

#include <string>

namespace LevelLooksTests {

using GameTest::DemoLevelData;
using GameTest::DemoScreen;
using GameTest::TestLevel;
using QelTest::DriverCodeMappings;

TEST(LevelLooksGlTest, EveryBlendModeIsReadyBeforeALevelsFirstFrame)
{
    constexpr int kWidth = 128, kHeight = 96;
    TestLevel test(TestLevel::WithDevice, kWidth, kHeight);
    Qel::DX8Renderer& renderer = test.Device().renderer;
    // The program's first frame, before which nothing is made ready (launch would wait for it).
    renderer.BeginRenderFrame();
    renderer.EndRenderFrame();
    const DemoLevelData demo;
    DemoScreen screen(demo);
    ASSERT_NE(screen.screen->GetLevel(), nullptr);
    (void)screen.Draw(test.Device(), kWidth, kHeight);
    Qel::ManagedTexture* texture = Qel::TextureManager::Instance().GetTexture("data/pictures/plant");
    ASSERT_NE(texture, nullptr);
    const int made = DriverCodeMappings();
    ASSERT_GT(made, 0) << "the driver maps no code of its own: nothing to count";

    std::string modes;
    for (int32_t mode = int32_t(Qel::BlendMode::Default); mode <= int32_t(Qel::BlendMode::Opaque); ++mode) {
        const int before = DriverCodeMappings();
        const int32_t drawMode = Qel::BlendModeToDrawMode(Qel::BlendMode(mode));
        renderer.BeginRenderFrame();
        renderer.SetProjection2d(Qel::Vector2(0, 0), Qel::Vector2(1024, 768));
        Qel::SetRendererBlendMode(Qel::BlendMode(mode));
        const auto sprite = [&] {
            renderer.DrawTexturedRect2d(texture, Qel::Vector2(10, 10), Qel::Vector2(40, 40), Qel::Vector2(0, 0),
                                        Qel::Vector2(1, 1), 0.0f, Qel::Vector2(1, 1), Qel::Color(0xFFFFFFFFu),
                                        drawMode);
        };
        // Alone, then two under different transforms: a batch placed by each.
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
    texture->Release();
    EXPECT_EQ(DriverCodeMappings(), made) << "the driver made code at the first draws in blend modes" << modes;
}

} // namespace LevelLooksTests
