// The level's light queue on the headless device: every light is the effect "DefaultLight" placed,
// scaled and tinted, added onto what lies below.

#include "src/Common/LightQueue.h"

#include "Support/SceneLibraries.h"

#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/LeafTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using Qel::Testing::Near;

namespace {

class LightQueueGlTest : public QelTest::LeafTest {
protected:
    void SetUp() override
    {
        LeafTest::SetUp();
        // The effect is 512 pixels, two units, across, centred on its position.
        WritePng("Data/Light.png", 4, 4, std::vector<uint32_t>(16, 0xFFFFFFFFu));
        libraries.emplace();
        lights.emplace();
    }

    void TearDown() override
    {
        lights.reset();
        libraries.reset();
        LeafTest::TearDown();
    }

    const std::vector<uint32_t>& Draw()
    {
        lights->Update(16);
        return DrawFrame(*lights);
    }

    std::optional<GameTest::SceneLibraryScope> libraries;
    std::optional<LightQueue> lights;
};

} // namespace

TEST_F(LightQueueGlTest, AnEmptyQueueDrawsNothing)
{
    const std::vector<uint32_t>& frame = Draw();
    for (uint32_t pixel : frame)
        ASSERT_EQ(pixel, 0xFF000000u);
}

TEST_F(LightQueueGlTest, EachLightIsTheEffectScaledTintedAndAdded)
{
    EXPECT_EQ(lights->GetDefaultLight()->GetPosition(), Qel::Vector2(0.0f, 0.0f));
    // Moved by the offset: red over (0, 0)-(8, 8), green over (4, 0)-(12, 8), blue over
    // (19, 19)-(21, 21).
    lights->SetOffset({-4.0f, -4.0f});
    lights->Add(8.0f, 8.0f, Qel::Color(0xFF800000u), 4.0f);
    lights->Add(12.0f, 8.0f, Qel::Color(0xFF008000u), 4.0f);
    lights->Add(24.0f, 24.0f, Qel::Color(0xFF0000C0u), 1.0f);
    const std::vector<uint32_t>& frame = Draw();
    EXPECT_TRUE(Near(At(frame, 2, 2) | 0xFF000000u, 0xFF800000u));
    EXPECT_TRUE(Near(At(frame, 6, 2) | 0xFF000000u, 0xFF808000u)) << "added together";
    EXPECT_TRUE(Near(At(frame, 10, 2) | 0xFF000000u, 0xFF008000u));
    EXPECT_TRUE(Near(At(frame, 20, 20) | 0xFF000000u, 0xFF0000C0u));
    EXPECT_EQ(At(frame, 22, 22), 0xFF000000u);
    EXPECT_EQ(At(frame, 14, 2), 0xFF000000u);

    // The next frame's lights replace these.
    lights->Clear();
    EXPECT_EQ(At(Draw(), 2, 2), 0xFF000000u);
}
