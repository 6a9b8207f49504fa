/*
 * Compares fast math helpers with the standard library or with values known in advance. The tests
 * call free functions that take numbers and give numbers back, so they share no state and can run
 * in any order.
 */
#include "QelEngine/Common/MathUtils.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Qel;

TEST(MathUtilsTest, FastSinCosOfZeroIsExact)
{
    for (bool precise : {false, true}) {
        // The cosine comes back through the reference. Starting from -5, a value no cosine has,
        // shows up a call that fails to write it.
        float c = -5;
        EXPECT_EQ(FastSinCos(0.0f, c, precise), 0.0f);
        EXPECT_EQ(c, 1.0f);
    }
}

TEST(MathUtilsTest, FastSinCosTracksTheLibraryOverManyTurns)
{
    // The range is a little over six turns to each side of zero, so reducing the angle is tested
    // as well. The coarse form is allowed 0.06, thirty times the error of the precise one.
    for (float x = -40.0f; x <= 40.0f; x += 0.0137f) {
        float c;
        const float s = FastSinCos(x, c, true);
        ASSERT_NEAR(s, std::sin(x), 2e-3f) << x;
        ASSERT_NEAR(c, std::cos(x), 2e-3f) << x;
        float s2, c2;
        SinCos(x, s2, c2, false);
        ASSERT_NEAR(s2, std::sin(x), 0.06f) << x;
        ASSERT_NEAR(c2, std::cos(x), 0.06f) << x;
    }
    float c;
    EXPECT_NEAR(FastSinCos(HalfPi, c, true), 1.0f, 1e-3f);
    EXPECT_NEAR(c, 0.0f, 1e-3f);
}

TEST(MathUtilsTest, FastInvSqrt)
{
    for (float x : {1e-6f, 0.25f, 1.0f, 2.0f, 25.0f, 12345.0f, 1e12f})
        EXPECT_NEAR(FastInvSqrt(x) * std::sqrt(x), 1.0f, 1e-5f) << x;
    // Exactly the correctly rounded value, which every processor gives alike: an estimate refined
    // by a Newton step misses it for some of these.
    int missed = 0;
    // Multiplying spreads about 138000 samples evenly over the powers of two. Misses are counted,
    // so a failure reports one number and not thousands of lines.
    for (float x = 1e-3f; x < 1e3f; x *= 1.0001f)
        missed += FastInvSqrt(x) != 1.0f / std::sqrt(x);
    EXPECT_EQ(missed, 0);
}

TEST(MathUtilsTest, CatmullRomEndpoints)
{
    struct Case {
        float p0, p1, p2, p3;
    };
    const Case cases[] = {{0, 1, 2, 3}, {-5, 10, -20, 4}, {7, 7, 7, 7}};
    for (const Case& c : cases) {
        // The start is expected exactly, while the end may carry the rounding of the cubic's sums.
        EXPECT_EQ(CatmullRom(0.0f, c.p0, c.p1, c.p2, c.p3), c.p1);
        EXPECT_NEAR(CatmullRom(1.0f, c.p0, c.p1, c.p2, c.p3), c.p2, 1e-5f);
    }
    // Evenly spaced points give a straight line.
    EXPECT_FLOAT_EQ(CatmullRom(0.5f, 0, 1, 2, 3), 1.5f);
}
