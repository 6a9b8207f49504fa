// Gradient circles: size from the radius, hit tests by disc or square, and the gradient drawn in
// pixels on the headless device.

#include "src/Common/GradientCircle.h"

#include "QelEngine/Common/LeafTestSupport.h"

#include "QelEngine/Common/Scene.h"

#include <gtest/gtest.h>

#include <cmath>

namespace GradientCircleTests {

using Qel::Vector2;

TEST(GradientCircleTest, TheRadiusSetsTheSize)
{
    GradientCircle circle;
    EXPECT_EQ(circle.GetRadius(), 2560.0f);
    EXPECT_EQ(circle.GetSize(), Vector2(5120, 5120));
    EXPECT_EQ(circle.GetPivot(), Vector2(0.5f, 0.5f));
    EXPECT_EQ(circle.GetBlendMode(), Qel::BlendMode::Add);
    EXPECT_EQ(circle.GetInnerColor().value, 0xFF000016u);
    EXPECT_EQ(circle.GetOuterColor().value, 0xFF00598Fu);
    circle.SetRadius(10);
    EXPECT_EQ(circle.GetSize(), Vector2(20, 20));
    // The editor shows and edits the radius in world units, 256 stored pixels each.
    circle.SetRadiusInWorldUnits(10);
    EXPECT_EQ(circle.GetRadius(), 2560.0f);
    EXPECT_EQ(circle.GetSize(), Vector2(5120, 5120));
    EXPECT_EQ(circle.GetRadiusInWorldUnits(), 10.0f);

    std::unique_ptr<Qel::Object> read =
        QelTest::ReadText("\"GradientCircle\" {\n Radius 7\n InnerColor 0xFFFFFFFF\n OuterColor 0x00000000\n}\n");
    auto* glow = Qel::DynamicCast<GradientCircle>(read.get());
    ASSERT_NE(glow, nullptr);
    EXPECT_EQ(glow->GetSize(), Vector2(14, 14));
    EXPECT_EQ(glow->GetOuterColor().value, 0u);
    EXPECT_EQ(QelTest::WriteText(*QelTest::ReadText(QelTest::WriteText(*glow))), QelTest::WriteText(*glow));
}

TEST(GradientCircleTest, HitsInsideTheDiscOrItsSquare)
{
    Qel::Scene stage;
    auto* circle = QelTest::AddChild<GradientCircle>(stage, "glow");
    circle->SetRadius(10);
    circle->SetPosition(Vector2(100, 50)); // the centre, with the pivot in the middle
    stage.Update(0);
    const struct {
        Vector2 offset;
        bool disc, square;
    } cases[] = {
        {{0, 0}, true, true},     {{9.9f, 0}, true, true},   {{10, 0}, false, true}, // the rim: strictly inside only
        {{0, -10}, false, true},  {{7.5f, 7.5f}, false, true}, {{-7, 7}, true, true},
        {{10.1f, 0}, false, false}, {{0, 30}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset.x << "," << c.offset.y);
        const Vector2 point = Vector2(100, 50) + c.offset;
        circle->SetHitTestMethod(Qel::HitTestMethod::Contents);
        EXPECT_EQ(circle->HitTest(point), c.disc);
        circle->SetHitTestMethod(Qel::HitTestMethod::BoundingRect);
        EXPECT_EQ(circle->HitTest(point), c.square);
    }
    circle->SetVisible(false);
    EXPECT_FALSE(circle->HitTestSelf(circle->GetWorldRenderState(), Vector2(100, 50)));
}

class GradientCircleDrawGlTest : public QelTest::LeafTest {};

int Green(uint32_t pixel)
{
    return int((pixel >> 8) & 0xFF);
}

TEST_F(GradientCircleDrawGlTest, TheGradientRunsFromTheCentreToTheRim)
{
    GradientCircle circle;
    circle.SetRadius(12);
    circle.SetPosition(Vector2(16, 16));
    circle.SetInnerColor(Qel::Color(0xFFFFFFFFu));
    circle.SetOuterColor(Qel::Color(0xFF000000u));
    // The graphic's colour tints both ends: only green is left.
    circle.SetColor(Qel::Color(0xFF00FF00u));
    circle.Update(0);
    const std::vector<uint32_t>& frame = DrawFrame(circle);

    EXPECT_GT(Green(At(frame, 16, 16)), 0xE0);
    EXPECT_EQ(At(frame, 16, 16) & 0x00FF00FFu, 0u) << "no red, no blue";
    // Halfway out about half as bright; beyond the rim the black background.
    EXPECT_NEAR(Green(At(frame, 22, 16)), 0x80, 0x18);
    EXPECT_NEAR(Green(At(frame, 16, 10)), 0x80, 0x18);
    EXPECT_LT(Green(At(frame, 27, 16)), 0x18);
    EXPECT_EQ(At(frame, 30, 16), 0xFF000000u);
    EXPECT_EQ(At(frame, 2, 2), 0xFF000000u);
    // The brightness falls off with the distance.
    int previous = 256;
    for (int x = 16; x < 28; ++x) {
        const int green = Green(At(frame, x, 16));
        EXPECT_LE(green, previous) << x;
        previous = green;
    }
}

} // namespace GradientCircleTests
