/*
 * Checks the 2D affine matrix against results worked out by hand and against its own inverse.
 * Points are row vectors, so in a product the left matrix acts first, and the last row holds the
 * translation. Most tests build a matrix, send points through it and compare where they land, with
 * a tolerance wherever rotation is involved.
 */
#include "QelEngine/Common/Matrix32.h"
#include "Support/VectorNear.h"

#include <gtest/gtest.h>

using namespace Qel;

namespace {

Matrix32 Transform(Vector2 pivot, Vector2 scale, float angle, Vector2 translation)
{
    Matrix32 m;
    m.SetTransform(pivot, scale, angle, translation);
    return m;
}

} // namespace

TEST(Matrix32Test, RowVectorsMapPoints)
{
    const Matrix32 m(2, 3, 4, 5, 10, 20);
    // x is 1*2 + 1*4 + 10 = 16 and y is 1*3 + 1*5 + 20 = 28. A vector, as on the next line, leaves
    // the translation out.
    EXPECT_EQ(m.TransformPoint({1, 1}), Vector2(16, 28));
    EXPECT_EQ(m.TransformVector({1, 0}), Vector2(2, 3));
    EXPECT_EQ(Matrix32().TransformPoint({7, -3}), Vector2(7, -3));
}

TEST(Matrix32Test, SetTransformMapsThePivotOntoPivotPlusTranslation)
{
    struct Case {
        Vector2 pivot, scale;
        float angle;
        Vector2 translation;
    };
    const Case cases[] = {
        {{0, 0}, {1, 1}, 0.0f, {0, 0}},
        {{10, 20}, {2, 3}, 0.7f, {5, -5}},
        {{-4, 8}, {0.5f, 0.25f}, -2.9f, {100, 0}},
        {{3, 3}, {1, -1}, 3.14159274f, {0, 0}},
        {{50, 60}, {4, 4}, 12.0f, {-7, 9}},
    };
    for (const Case& c : cases) {
        const Matrix32 m = Transform(c.pivot, c.scale, c.angle, c.translation);
        // Scale and rotation leave the pivot where it is, so only the translation moves it.
        const Vector2 image = c.pivot + c.translation;
        EXPECT_VEC(m.TransformPoint(c.pivot), image.x, image.y, 1e-3f) << "pivot image";
        // The inverse brings the transformed pivot (and any other point) back.
        const Matrix32 inv = m.GetInverse();
        EXPECT_VEC(inv.TransformPoint(image), c.pivot.x, c.pivot.y, 1e-3f) << "inverse of pivot";
        EXPECT_VEC(inv.TransformPoint(m.TransformPoint({13, -17})), 13, -17, 1e-3f) << "inverse of point";
        const Matrix32 id = m.Multiply(inv);
        EXPECT_NEAR(id.m00, 1, 1e-5f);
        EXPECT_NEAR(id.m01, 0, 1e-5f);
        EXPECT_NEAR(id.m10, 0, 1e-5f);
        EXPECT_NEAR(id.m11, 1, 1e-5f);
        // The translation gets a wider tolerance, because it carries the rounding of products with
        // coordinates of up to about 100.
        EXPECT_NEAR(id.tx, 0, 1e-3f);
        EXPECT_NEAR(id.ty, 0, 1e-3f);
    }
}

TEST(Matrix32Test, MultiplyAppliesThisFirstThenOther)
{
    // Uneven scale, rotation and different pivots make the two orders give different points, so a
    // swapped multiplication cannot pass.
    const Matrix32 a = Transform({1, 2}, {2, 0.5f}, 0.3f, {4, 5});
    const Matrix32 b = Transform({-3, 7}, {1.5f, 1.5f}, -1.2f, {0, 9});
    const Vector2 points[] = {{0, 0}, {1, 0}, {0, 1}, {-25, 40}};
    for (const Vector2& p : points) {
        const Vector2 aThenB = b.TransformPoint(a.TransformPoint(p));
        const Vector2 bThenA = a.TransformPoint(b.TransformPoint(p));
        EXPECT_VEC(a.Multiply(b).TransformPoint(p), aThenB.x, aThenB.y, 1e-3f) << "a then b";
        EXPECT_VEC((b * a).TransformPoint(p), bThenA.x, bThenA.y, 1e-3f) << "b then a";
    }
}

TEST(Matrix32Test, InverseFollowsTheClosedForm)
{
    // A translation and an axis scale invert exactly.
    const Matrix32 inv = Matrix32(2, 0, 0, 4, 6, -8).GetInverse();
    // x' = 2x + 6 turns into x = x'/2 - 3, and y' = 4y - 8 into y = y'/4 + 2. These values are
    // exact in binary, so no tolerance is needed.
    EXPECT_EQ(inv, Matrix32(0.5f, 0, 0, 0.25f, -3, 2));
}

TEST(Matrix32Test, ScaleAppliesAfterTheMatrix)
{
    Matrix32 m(1, 2, 3, 4, 5, 6);
    const Vector2 p(7, -2);
    const Vector2 before = m.TransformPoint(p);
    m.Scale({2, 10});
    // The x column 1, 3, 5 is doubled and the y column 2, 4, 6 is multiplied by 10, translation
    // included. The point (7, -2) therefore moves from (6, 12) to (12, 120).
    EXPECT_EQ(m, Matrix32(2, 20, 6, 40, 10, 60));
    EXPECT_EQ(m.TransformPoint(p), Vector2(before.x * 2, before.y * 10));
}

TEST(Matrix32Test, SetRotationTranslation)
{
    Matrix32 m;
    // The first argument is a uniform scale and the second the angle, so angle 0 leaves a plain
    // diagonal of 2.
    m.SetRotationTranslation(2.0f, 0.0f, {3, 4});
    EXPECT_EQ(m, Matrix32(2, 0, 0, 2, 3, 4));
    m.SetRotationTranslation(1.0f, 1.57079637f, {0, 0});
    // A quarter turn takes +x to +y (y runs down, so this is clockwise on screen).
    EXPECT_VEC(m.TransformPoint({1, 0}), 0, 1, 2e-3f) << "quarter turn";
}
