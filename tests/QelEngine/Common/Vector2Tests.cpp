/*
 * Checks the 2D vectors against results worked out by hand. Sums and products that floats hold
 * exactly are compared with EXPECT_EQ, while results that pass through a division, a root or the
 * sine get a tolerance. The zero vector is tried wherever a length is divided by, because it has
 * no direction to keep. Each test builds its own vectors and shares no state with the others.
 */
#include "QelEngine/Common/Vector2.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Qel;

TEST(Vector2Test, NormalizeReturnsTheSquaredLength)
{
    Vector2 v(3, 4);
    EXPECT_EQ(v.Normalize(), 25.0f);
    EXPECT_NEAR(v.x, 0.6f, 1e-5f);
    EXPECT_NEAR(v.y, 0.8f, 1e-5f);

    Vector2 zero;
    EXPECT_EQ(zero.Normalize(), 0.0f);
    EXPECT_EQ(zero, Vector2(0, 0));

    // The copy is scaled the same way and the original left alone.
    const Vector2 w(3, 4);
    EXPECT_EQ(w.GetNormalized(), v);
    EXPECT_EQ(w, Vector2(3, 4));
    EXPECT_EQ(Vector2().GetNormalized(), Vector2(0, 0));
}

TEST(Vector2Test, SetLengthKeepsTheDirection)
{
    // The length is 10, so scaling to 5 halves both parts and keeps their signs: (-3, 4).
    Vector2 v(-6, 8);
    v.SetLength(5);
    EXPECT_NEAR(v.x, -3, 1e-4f);
    EXPECT_NEAR(v.y, 4, 1e-4f);
    Vector2 zero;
    zero.SetLength(5);
    EXPECT_EQ(zero, Vector2());
}

TEST(Vector2Test, RotateAndPolarUseTheFastSine)
{
    struct Case {
        float angle;
        Vector2 rotatedX; // (1, 0) rotated
    };
    const Case cases[] = {
        {0.0f, {1, 0}},
        {1.57079637f, {0, 1}},
        {3.14159274f, {-1, 0}},
        {-1.57079637f, {0, -1}},
        {0.5f, {std::cos(0.5f), std::sin(0.5f)}},
    };
    for (const Case& c : cases) {
        Vector2 v(1, 0);
        v.Rotate(c.angle);
        // The tolerance covers the error of an approximate sine; SetPolar below multiplies that
        // error by its radius of 2, so its tolerance doubles to 4e-3.
        EXPECT_NEAR(v.x, c.rotatedX.x, 2e-3f) << c.angle;
        EXPECT_NEAR(v.y, c.rotatedX.y, 2e-3f) << c.angle;
        Vector2 p;
        p.SetPolar(2, c.angle);
        EXPECT_NEAR(p.x, 2 * c.rotatedX.x, 4e-3f) << c.angle;
        EXPECT_NEAR(p.y, 2 * c.rotatedX.y, 4e-3f) << c.angle;
    }
}

TEST(Vector2Test, ArithmeticAndLerps)
{
    Vector2 v(2, 4);
    v /= 4;
    EXPECT_EQ(v, Vector2(0.5f, 1));
    EXPECT_EQ(Vector2(0, 10).Lerp({10, 20}, 0.25f), Vector2(2.5f, 12.5f));
    EXPECT_EQ(LerpVector2({0, 10}, {10, 20}, 0.75f), Vector2(7.5f, 17.5f));
    // With equal ends the difference is zero, so even a factor far outside 0 to 1 returns the end
    // itself.
    EXPECT_EQ(Lerp({1, 1}, {1, 1}, 123.0f), Vector2(1, 1));
    EXPECT_EQ(Lerp({0, 0}, {4, 8}, 0.5f), Vector2(2, 4));
}

TEST(Vector2Test, IntVectorAngleAndInequality)
{
    // GetAngle passes y before x, so (0, 1) gives a quarter turn and (-1, 0) a half turn.
    EXPECT_FLOAT_EQ(IntVector2(0, 1).GetAngle(), std::atan2(1.0f, 0.0f));
    EXPECT_FLOAT_EQ(IntVector2(-1, 0).GetAngle(), std::atan2(0.0f, -1.0f));
    EXPECT_TRUE(IntVector2(1, 2) != IntVector2(1, 3));
    EXPECT_TRUE(IntVector2(1, 2) != IntVector2(0, 2));
    EXPECT_FALSE(IntVector2(1, 2) != IntVector2(1, 2));
}

TEST(Vector2Test, CurvesHitTheirEndpoints)
{
    const Vector2 p0(-5, 3), p1(1, 2), p2(4, -6), p3(9, 9);
    EXPECT_EQ(CatmullRomVector2(0.0f, p0, p1, p2, p3), p1);
    // This overload takes the curve parameter last, the one above takes it first. The outer points
    // p0 and p3 only shape the curve, which runs from p1 to p2.
    const Vector2 end = CatmullRomVector2(p0, p1, p2, p3, 1.0f);
    EXPECT_NEAR(end.x, p2.x, 1e-5f);
    EXPECT_NEAR(end.y, p2.y, 1e-5f);

    const Vector2 t0(10, 0), t1(0, -10);
    EXPECT_EQ(HermiteVector2(0.0f, p1, t0, p2, t1), p1);
    EXPECT_EQ(HermiteVector2(1.0f, p1, t0, p2, t1), p2);
    // Halfway: (p0 + p1) / 2 + (t0 - t1) / 8.
    const Vector2 mid = HermiteVector2(0.5f, p1, t0, p2, t1);
    // The ends here are p1 and p2: x is (1 + 4) / 2 + (10 - 0) / 8 = 3.75, y is (2 - 6) / 2 + (0 +
    // 10) / 8 = -0.75.
    EXPECT_FLOAT_EQ(mid.x, 2.5f + 10.0f / 8);
    EXPECT_FLOAT_EQ(mid.y, -2.0f + 10.0f / 8);
}
