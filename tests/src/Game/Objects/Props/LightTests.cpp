// Lights: the fade over EnableTime, turning round mid-fade, switching at once, a light dark from
// spawn, what is queued, and the checkpoint.

#include "Support/TestLevel.h"

#include "src/Common/LightQueue.h"
#include "src/Common/RenderQueue.h"
#include "src/Game/LevelCheckpoint.h"
#include "src/Game/Objects/Props/Light.h"

#include "QelEngine/Common/Aabb2.h"
#include "QelEngine/Common/MemoryStream.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace LightTests {

using GameTest::TestLevel;
using Qel::Vector2;

// Holds a level and the one light under test. Add has to come before Queued, which uses the light
// pointer.
class LightTest : public ::testing::Test {
protected:
    Light& Add(bool enabled, float enableTime)
    {
        test.Start();
        light = new Light;
        light->SetName("light");
        light->SetPosition({5, 5});
        // The switch is set before the light joins the level, so its intensity is already 1 or 0
        // when Add returns, without a frame run.
        light->SetEnabled(enabled);
        light->SetEnableTime(enableTime);
        light->SetColor(Qel::Color(0xFF20A0FFu));
        light->SetRadius(2.0f);
        test.level->AddObject(light);
        return *light;
    }
    // The lights queued for the view.
    std::vector<LightQueue::Light> Queued(const Qel::Aabb2& view = Qel::Aabb2(0, 0, 10, 10))
    {
        RenderQueue queue;
        LightQueue lights;
        light->QueueRender(queue, lights, view);
        // Checked on each call: a light goes to the light queue and puts nothing in the render
        // queue.
        EXPECT_TRUE(queue.GetEntries().empty());
        return lights.GetLights();
    }

    TestLevel test;
    Light* light = nullptr;
};

TEST_F(LightTest, FadesOverEnableTimeAndTurnsRoundMidFade)
{
    Light& l = Add(true, 1.0f);
    EXPECT_EQ(l.GetIntensity(), 1.0f);
    l.Trigger(nullptr);
    // Frame counts and the intensity after them.
    struct Step {
        int frames;
        float intensity;
        bool trigger; // before the frames
    };
    // Frames of 0.01 s change the intensity by 0.01 each. It falls from 1 to 0.5 in 50 frames,
    // then climbs to 0.6 in 10 after the trigger. The next 50 would reach 1.1 and stop at 1; the
    // short steps of 1 and 5 frames show that both ends hold.
    const Step steps[] = {
        {25, 0.75f, false}, {25, 0.5f, false},
        {10, 0.6f, true}, // turned round at 0.5
        {50, 1.0f, false}, {1, 1.0f, false},
        {100, 0.0f, true}, {5, 0.0f, false},
    };
    for (const Step& step : steps) {
        if (step.trigger)
            l.Trigger(nullptr);
        test.Run(step.frames);
        EXPECT_NEAR(l.GetIntensity(), step.intensity, 1e-4f);
    }
    EXPECT_TRUE(Queued().empty()) << "nothing while dark";
}

TEST_F(LightTest, WithoutFadeTimeItSwitchesInTheFrame)
{
    Light& l = Add(true, 0.0f);
    l.Trigger(nullptr);
    test.Run(1);
    // Compared exactly, since a switch without fade time must land on the end value itself.
    EXPECT_EQ(l.GetIntensity(), 0.0f);
    l.Trigger(nullptr);
    test.Run(1);
    EXPECT_EQ(l.GetIntensity(), 1.0f);
    // A frame longer than the fade jumps as well.
    l.SetEnableTime(0.005f);
    // One frame is worth 0.01 / 0.005 = 2 here, twice the full range, so the result has to be cut
    // off at 0.
    l.Trigger(nullptr);
    test.Run(1);
    EXPECT_EQ(l.GetIntensity(), 0.0f);
}

TEST_F(LightTest, DisabledAtSpawnItIsDarkFromTheFirstFrame)
{
    Light& l = Add(false, 2.0f);
    EXPECT_EQ(l.GetIntensity(), 0.0f);
    EXPECT_TRUE(Queued().empty());
    test.Run(1);
    // A fade from full brightness over 2 s would still show about 0.995 after this frame.
    EXPECT_EQ(l.GetIntensity(), 0.0f);
}

TEST_F(LightTest, QueuedWithItsColourFadedInAlpha)
{
    Light& l = Add(true, 1.0f);
    std::vector<LightQueue::Light> lights = Queued();
    ASSERT_EQ(lights.size(), 1u);
    EXPECT_EQ(uint32_t(lights[0].color), 0xFF20A0FFu);
    EXPECT_EQ(lights[0].x, 5.0f);
    EXPECT_EQ(lights[0].y, 5.0f);
    l.Trigger(nullptr);
    test.Run(50);
    lights = Queued();
    ASSERT_EQ(lights.size(), 1u);
    // Half of 255 is 127.5; the tolerance of 1 accepts rounding either way. The colour's lower
    // three bytes must not change with the fade.
    EXPECT_NEAR(double((uint32_t(lights[0].color) >> 24) & 0xFF), 127.5, 1.0);
    EXPECT_EQ(uint32_t(lights[0].color) & 0xFFFFFFu, 0x20A0FFu);
    // The square of half-size Radius around it must touch the view.
    EXPECT_EQ(Queued(Qel::Aabb2(7.0f, 7.0f, 9, 9)).size(), 1u);
    // The square reaches to 5 + 2 = 7 on both axes. A view from 7.0 touches its corner, though
    // that corner is about 2.83 from the centre and so outside the circle; one from 7.1 misses it.
    EXPECT_TRUE(Queued(Qel::Aabb2(7.1f, 7.1f, 9, 9)).empty());
}

TEST_F(LightTest, ALightLoadedMidFadeGoesOn)
{
    Light& l = Add(true, 1.0f);
    l.Trigger(nullptr);
    test.Run(30);
    ASSERT_NEAR(l.GetIntensity(), 0.7f, 1e-4f);
    Qel::MemoryStream stream(0, Qel::MemoryStream::AutoResize);
    WriteLevelCheckpoint(*test.level, stream);
    const std::string text(reinterpret_cast<const char*>(stream.GetData()), size_t(stream.GetSize()));
    EXPECT_NE(text.find("\"0xFF20A0FF\""), std::string::npos) << "the colour in hexadecimal";
    Qel::MemoryStream in(text.data(), int32_t(text.size()), 0);
    std::string error;
    std::unique_ptr<Level> restored = ReadLevelCheckpoint(in, error);
    ASSERT_NE(restored, nullptr) << error;
    auto* back = dynamic_cast<Light*>(restored->FindObject("light"));
    ASSERT_NE(back, nullptr);
    EXPECT_NEAR(back->GetIntensity(), 0.7f, 1e-5f);
    // The light was switched off before saving. Together with the saved intensity this makes the
    // restored light go on darkening instead of brightening.
    EXPECT_FALSE(back->GetEnabled());
    EXPECT_EQ(uint32_t(back->GetColor()), 0xFF20A0FFu);
    for (int i = 0; i < 20; ++i)
        restored->Update(10);
    // The 20 updates of 10 ms take off 0.2 from 0.7.
    EXPECT_NEAR(back->GetIntensity(), 0.5f, 1e-4f);

    // A colour that is no hexadecimal number is refused.
    std::string bad = text;
    // The replacement has the same 10 characters' length, so just the last two digits of the
    // colour become invalid.
    bad.replace(bad.find("0xFF20A0FF"), 10, "0xFF20A0ZZ");
    Qel::MemoryStream badIn(bad.data(), int32_t(bad.size()), 0);
    EXPECT_EQ(ReadLevelCheckpoint(badIn, error), nullptr);
    EXPECT_NE(error.find("light colour"), std::string::npos) << error;
}

} // namespace LightTests
