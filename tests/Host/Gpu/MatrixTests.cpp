#include "Host/Gpu/Matrix.h"

#include <gtest/gtest.h>

#include <array>

namespace Host::Gpu {
namespace {

void ExpectPoint(const Mat4& m, Vec3 p, std::array<float, 4> expected)
{
    float out[4];
    TransformPoint(m, p.x, p.y, p.z, out);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(out[i], expected[size_t(i)], 1e-5f) << "component " << i;
}

TEST(MatrixTests, MultiplyAppliesTheLeftMatrixFirst)
{
    Mat4 scale = Identity();
    scale.m[0][0] = 2.0f;
    Mat4 move = Identity();
    move.m[3][0] = 5.0f;
    ExpectPoint(Multiply(scale, move), {1, 0, 0}, {7, 0, 0, 1});
    ExpectPoint(Multiply(move, scale), {1, 0, 0}, {12, 0, 0, 1});
    EXPECT_EQ(Multiply(Identity(), move), move);
}

TEST(MatrixTests, OrthographicMapsTheBoxOntoClipSpaceWithDepthZeroToOne)
{
    // Top given smaller than bottom: y grows downwards on screen.
    Mat4 m = OrthoOffCenterRH(0, 640, 480, 0, -1, 1);
    ExpectPoint(m, {0, 0, 0}, {-1, 1, 0.5f, 1});
    ExpectPoint(m, {640, 480, 0}, {1, -1, 0.5f, 1});
    ExpectPoint(m, {320, 240, 1}, {0, 0, 0, 1}); // z = 1 is the near plane (near -1, looking down -z)
    ExpectPoint(m, {320, 240, -1}, {0, 0, 1, 1});
}

TEST(MatrixTests, PerspectiveMapsTheNearAndFarPlanes)
{
    Mat4 m = PerspectiveOffCenterRH(-1, 1, -0.5f, 0.5f, 1, 10);
    float out[4];
    TransformPoint(m, 1, 0.5f, -1, out); // near top-right corner
    EXPECT_NEAR(out[0] / out[3], 1, 1e-5f);
    EXPECT_NEAR(out[1] / out[3], 1, 1e-5f);
    EXPECT_NEAR(out[2] / out[3], 0, 1e-5f);
    TransformPoint(m, 0, 0, -10, out);
    EXPECT_NEAR(out[2] / out[3], 1, 1e-5f);
}

TEST(MatrixTests, LookAtPutsTheEyeAtTheOriginLookingDownMinusZ)
{
    Mat4 m = LookAtRH({0, 0, 5}, {0, 0, 0}, {0, 1, 0});
    ExpectPoint(m, {0, 0, 5}, {0, 0, 0, 1});
    ExpectPoint(m, {0, 0, 0}, {0, 0, -5, 1});
    ExpectPoint(m, {1, 2, 0}, {1, 2, -5, 1});
    // Looking along +x with y up: world +z lies to the right.
    Mat4 side = LookAtRH({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    ExpectPoint(side, {1, 0, 0}, {0, 0, -1, 1});
    ExpectPoint(side, {0, 0, 1}, {1, 0, 0, 1});
}

} // namespace
} // namespace Host::Gpu
