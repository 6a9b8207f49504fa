// The level's light shafts on the headless device: an occlusion circle in the main layer lights
// its square through its own picture, and what the layers in front of it show there casts
// shadows, unless the circle ignores that layer. The light map over the level, and the order the
// in-game screen draws it in.

#include "Support/DemoScreen.h"
#include "Support/TestLevel.h"

#include "src/Common/LightQueue.h"
#include "src/Common/OcclusionCircle.h"

#include <gtest/gtest.h>

namespace LevelLightTests {

using GameTest::TestLevel;
using Qel::Testing::Near;

constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

// The camera looks at (5, 5) with a radius of 5 on the 32 x 32 device: 3.2 pixels a unit. The
// circle of radius 2 at (5, 5) lights the pixels 9.6 .. 22.4 on both axes; its occlusion radius
// is 1, so the layers in front are seen over 5 +- 1.4.
class LevelLightGlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The level file names the class.
        ASSERT_EQ(OcclusionCircle::StaticClassInfo().GetName(), "OcclusionCircle");
        test.services.windowSize = {32, 32};
        const Qel::Testing::Bytes white = GameTest::Png(4, 4, std::vector<uint32_t>(16, kWhite));
        const Qel::Testing::Bytes black = GameTest::Png(4, 4, std::vector<uint32_t>(16, kBlack));
        TestLevel::WriteFile("Data/Light/White.png", std::string(white.begin(), white.end()));
        TestLevel::WriteFile("Data/Light/Black.png", std::string(black.begin(), black.end()));
        GameTest::TestLayer front;
        front.name = "Front";
        front.main = false;
        // A black square of one unit over the circle's middle.
        front.graphics = {"\t\t\t\t\"Qel::Image\" {\n\t\t\t\t\tPosition [ 1152.00000 1152.00000 ]\n"
                          "\t\t\t\t\tSize [ 1.00000 1.00000 ]\n\t\t\t\t\tTexturePath \"/Data/Light/Black.png\"\n\t\t\t\t}\n"};
        test.layers.insert(test.layers.begin(), front);
        test.PlaceAvatar({5, 5});
    }

    void AddCircle(const std::string& ignore)
    {
        test.layers[1].graphics = {"\t\t\t\t\"OcclusionCircle\" {\n\t\t\t\t\tPosition [ 1280.00000 1280.00000 ]\n"
                                   "\t\t\t\t\tColor 0xFFFFFFFF\n\t\t\t\t\tTexturePath \"/Data/Light/White.png\"\n"
                                   "\t\t\t\t\tRadius 2.00000\n"
                                   "\t\t\t\t\tOcclusionRadius 1.00000\n" +
                                   (ignore.empty() ? std::string() : "\t\t\t\t\tIgnoreLayers \"" + ignore + "\"\n") +
                                   "\t\t\t\t}\n"};
    }

    // The light shafts alone, drawn on black.
    const std::vector<uint32_t>& DrawShafts()
    {
        test.Start();
        test.level->SetCameraCenter({5, 5});
        test.Frame();
        Qel::DX8Renderer& renderer = test.Device().renderer;
        test.level->AcquireResources();
        renderer.BeginRenderFrame();
        renderer.ClearScreen(Qel::Color(kBlack));
        renderer.SetProjection2d(Qel::Vector2(0, 0), Qel::Vector2(32, 32));
        test.level->DrawOcclusion();
        renderer.EndRenderFrame();
        test.level->ReleaseResources();
        return test.Device().host.frames.back();
    }

    static uint32_t At(const std::vector<uint32_t>& frame, int x, int y) { return frame[size_t(y * 32 + x)]; }

    TestLevel test{TestLevel::WithDevice};
};

TEST_F(LevelLightGlTest, ACircleLightsItsSquareAndWhatIsInFrontShadowsIt)
{
    AddCircle("");
    const std::vector<uint32_t>& frame = DrawShafts();
    EXPECT_EQ(test.level->GetLayers()[1]->GetOccluders().size(), 1u);
    // Outside the square nothing is lit.
    EXPECT_TRUE(Near(At(frame, 4, 4), kBlack));
    EXPECT_TRUE(Near(At(frame, 27, 16), kBlack));
    // The rim of the square is lit; the middle lies in the front layer's shadow.
    EXPECT_TRUE(Near(At(frame, 11, 16), kWhite, 40));
    EXPECT_TRUE(Near(At(frame, 16, 16), kBlack, 40));
}

TEST_F(LevelLightGlTest, AnIgnoredLayerCastsNoShadow)
{
    AddCircle(" Elsewhere , Front ");
    const std::vector<uint32_t>& frame = DrawShafts();
    EXPECT_TRUE(Near(At(frame, 16, 16), kWhite, 40));
    EXPECT_TRUE(Near(At(frame, 11, 16), kWhite, 40));
    EXPECT_TRUE(Near(At(frame, 4, 4), kBlack));
}

// The whole level on the device, lit by its light queue only: a white rock of 6 x 6 units at
// (1, 1) in the main layer, the camera on (5, 5) as above. The lighting pass starts from black
// each frame, so the rock shows only where a light falls, whatever the light target held before.
class LevelLightingGlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test.services.windowSize = {32, 32};
        const Qel::Testing::Bytes white = GameTest::Png(4, 4, std::vector<uint32_t>(16, kWhite));
        TestLevel::WriteFile("Data/Light/Rock.png", std::string(white.begin(), white.end()));
        // The effect "DefaultLight" of the libraries: two units across at scale 1.
        TestLevel::WriteFile("Data/Light.png", std::string(white.begin(), white.end()));
        test.layers[0].graphics = {"\t\t\t\t\"Qel::Image\" {\n\t\t\t\t\tPosition [ 256.00000 256.00000 ]\n"
                                   "\t\t\t\t\tSize [ 6.00000 6.00000 ]\n\t\t\t\t\tTexturePath \"/Data/Light/Rock.png\"\n\t\t\t\t}\n" +
                                   extraGraphics};
        // Inside the camera's follow circle.
        test.PlaceAvatar({6.5f, 6.5f});
        test.Start();
        test.level->SetCameraCenter({5, 5});
    }

    // One frame of the level with the given lights (world positions, scale 1, white) in place of
    // the ones its objects queued; or with those, the avatar's among them.
    const std::vector<uint32_t>& DrawFrame(const std::vector<Qel::Vector2>& lights, bool keepQueued = false)
    {
        test.Frame();
        LightQueue& queue = *test.level->GetLightQueue();
        if (!keepQueued)
            queue.Clear();
        for (const Qel::Vector2& light : lights)
            queue.Add(light.x, light.y, Qel::Color(kWhite), 1.0f);
        Qel::DX8Renderer& renderer = test.Device().renderer;
        test.level->AcquireResources();
        renderer.BeginRenderFrame();
        renderer.ClearScreen(Qel::Color(kBlack));
        renderer.SetProjection2d(Qel::Vector2(0, 0), Qel::Vector2(32, 32));
        test.level->RenderStandalone();
        renderer.EndRenderFrame();
        test.level->ReleaseResources();
        return test.Device().host.frames.back();
    }

    // Fills the light target as another pass of the frame may have left it.
    void SoilLightTarget(uint32_t colour)
    {
        Qel::ManagedTexture* target = Qel::TextureManager::Instance().GetTexture("#a");
        Qel::DX8Renderer& renderer = test.Device().renderer;
        renderer.BeginRenderFrame();
        renderer.PushRenderTarget(target);
        renderer.ClearScreen(Qel::Color(colour));
        renderer.PopRenderTarget();
        renderer.EndRenderFrame();
        Qel::ReleaseTexture(target);
    }

    static uint32_t At(const std::vector<uint32_t>& frame, int x, int y) { return frame[size_t(y * 32 + x)] | kBlack; }

    // More of the main layer, after the rock.
    std::string extraGraphics;
    TestLevel test{TestLevel::WithDevice};
};

// The same level with a light shaft: a white occlusion circle of radius 2 at (5, 5) over the rock,
// which lights the pixels 9.6 .. 22.4 on both axes before the light map is laid over everything.
class LevelLightingWithShaftGlTest : public LevelLightingGlTest {
protected:
    void SetUp() override
    {
        const Qel::Testing::Bytes white = GameTest::Png(4, 4, std::vector<uint32_t>(16, kWhite));
        TestLevel::WriteFile("Data/Light/White.png", std::string(white.begin(), white.end()));
        extraGraphics = "\t\t\t\t\"OcclusionCircle\" {\n\t\t\t\t\tPosition [ 1280.00000 1280.00000 ]\n"
                        "\t\t\t\t\tColor 0xFFFFFFFF\n\t\t\t\t\tTexturePath \"/Data/Light/White.png\"\n"
                        "\t\t\t\t\tRadius 2.00000\n\t\t\t\t\tOcclusionRadius 1.00000\n\t\t\t\t}\n";
        LevelLightingGlTest::SetUp();
    }
};

// The shaft draws into targets of its own: the light map, drawn before it, still darkens the
// shaft where no light falls.
TEST_F(LevelLightingWithShaftGlTest, TheShaftLeavesTheLightMapAsItsLightsDrewIt)
{
    ASSERT_EQ(test.level->GetLayers()[0]->GetOccluders().size(), 1u);
    const std::vector<uint32_t>& lit = DrawFrame({{2.5f, 2.5f}});
    EXPECT_TRUE(Near(At(lit, 8, 8), kWhite, 40)) << std::hex << At(lit, 8, 8);
    // The shaft's square and the rock outside the light.
    for (const auto& [x, y] : {std::pair{16, 16}, {20, 12}, {16, 6}, {27, 27}})
        EXPECT_TRUE(Near(At(lit, x, y), kBlack, 8)) << x << ", " << y << ": " << std::hex << At(lit, x, y);
}

TEST_F(LevelLightingGlTest, AnUnlitLevelIsBlackAndALightShowsTheRockUnderIt)
{
    // The rock covers pixels 3.2 .. 22.4; a light at (2.5, 2.5) covers 4.8 .. 11.2.
    for (uint32_t soil : {0x00000000u, kWhite}) {
        SCOPED_TRACE(Qel::Sprintf("light target held %08X", soil));
        SoilLightTarget(soil);
        const std::vector<uint32_t>& unlit = DrawFrame({});
        for (const auto& [x, y] : {std::pair{8, 8}, {16, 6}, {6, 16}, {27, 27}})
            EXPECT_TRUE(Near(At(unlit, x, y), kBlack, 8)) << x << ", " << y << ": " << std::hex << At(unlit, x, y);

        SoilLightTarget(soil);
        const std::vector<uint32_t>& lit = DrawFrame({{2.5f, 2.5f}});
        EXPECT_TRUE(Near(At(lit, 8, 8), kWhite, 40)) << std::hex << At(lit, 8, 8);
        EXPECT_TRUE(Near(At(lit, 6, 10), kWhite, 40)) << std::hex << At(lit, 6, 10);
        // The rock outside the light, and the light outside the rock.
        for (const auto& [x, y] : {std::pair{16, 6}, {6, 16}, {27, 27}})
            EXPECT_TRUE(Near(At(lit, x, y), kBlack, 8)) << x << ", " << y << ": " << std::hex << At(lit, x, y);

        // The avatar's own light (0xC0C0C0, 4 units round it) shows the rock round the avatar.
        SoilLightTarget(soil);
        const std::vector<uint32_t>& own = DrawFrame({}, true);
        EXPECT_TRUE(Near(At(own, 16, 14), 0xFFC0C0C0u, 40)) << std::hex << At(own, 16, 14);
        EXPECT_TRUE(Near(At(own, 4, 4), kBlack, 8)) << std::hex << At(own, 4, 4);
    }
}

// The in-game screen on demo levels lit by their lights draws the light map into its target
// before anything reaches the screen: drawn after the layers, its composite had the driver finish
// the layers in the middle of the frame.
TEST(LevelLightDemoGlTest, TheLightMapIsDrawnBeforeAnythingReachesTheScreen)
{
    constexpr int kWidth = 320, kHeight = 240;
    TestLevel test(TestLevel::WithDevice, kWidth, kHeight);
    test.services.windowSize = {kWidth, kHeight};
    const GameTest::DemoLevelData demo;
    for (const char* file : {"Data/Levels/Level01.vql", "Data/Levels/Level23.vql"}) {
        SCOPED_TRACE(file);
        GameTest::DemoScreen screen(demo, file);
        ASSERT_NE(screen.screen->GetLevel(), nullptr);
        ASSERT_FALSE(screen.TheLevel().GetLightQueue()->GetLights().empty());
        for (int frame = 0; frame < 3; ++frame) {
            screen.Frame(10);
            const GameTest::Picture picture = screen.Draw(test.Device(), kWidth, kHeight);
            const Qel::DX8Renderer& renderer = test.Device().renderer;
            EXPECT_GE(renderer.GetTargetPasses(), 1) << "frame " << frame;
            EXPECT_EQ(renderer.GetLateTargetPasses(), 0) << "frame " << frame;
        }
    }
}

} // namespace LevelLightTests
