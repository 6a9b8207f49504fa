/*
 * Checks the box arithmetic of Aabb2 and IntAabb2, largely by changing a copy of a box and
 * comparing it with an expected one. Emptiness is judged axis by axis: an axis is empty when its
 * min is above its max, and one may be empty while the other holds a real range. Box values are
 * given as min x, min y, max x, max y.
 */
#include "QelEngine/Common/Aabb2.h"

#include <gtest/gtest.h>

using namespace Qel;

namespace {

// A box empty on both axes, as the default one is.
constexpr Aabb2 Empty()
{
    return Aabb2();
}

} // namespace

TEST(Aabb2Test, UnionHandlesEachAxisOnItsOwn)
{
    struct Case {
        Aabb2 box, other, expected;
    };
    const Case cases[] = {
        {Empty(), {1, 3, 2, 4}, {1, 3, 2, 4}},
        {{1, 3, 2, 4}, Empty(), {1, 3, 2, 4}},
        {{0, 0, 1, 1}, {5, -2, 6, 0.5f}, {0, -2, 6, 1}},
        {{0, 0, 10, 10}, {2, 2, 3, 3}, {0, 0, 10, 10}},
        // Empty x only: x comes from the other box, y merges.
        {{5, 0, 4, 1}, {1, 2, 2, 3}, {1, 0, 2, 3}},
        // The other box is empty on y only: y stays.
        {{0, 0, 1, 1}, {4, 9, 5, 8}, {0, 0, 5, 1}},
    };
    for (const Case& c : cases) {
        Aabb2 b = c.box;
        b.Union(c.other);
        EXPECT_EQ(b, c.expected);
    }
}

TEST(Aabb2Test, AddPointAndSet)
{
    Aabb2 b;
    EXPECT_TRUE(b.IsEmpty());
    b.AddPoint(3, 4);
    // The first point becomes both corners of an empty box. Min then equals max, which is a box of
    // size zero but not an empty one.
    EXPECT_EQ(b, Aabb2(3, 4, 3, 4));
    EXPECT_FALSE(b.IsEmpty());
    EXPECT_EQ(b.GetSize(), Vector2(0, 0));
    b.AddPoint(1, 9);
    b.AddPoint({2, -1});
    EXPECT_EQ(b, Aabb2(1, -1, 3, 9));

    Aabb2 s;
    // The two points are any opposite corners, sorted on each axis: x takes 2 to 5 from 5 and 2,
    // while y is already in order.
    s.Set({5, -1}, {2, 7});
    EXPECT_EQ(s, Aabb2(2, -1, 5, 7));
}

TEST(Aabb2Test, Inflate)
{
    struct Case {
        Aabb2 box;
        Vector2 d;
        Aabb2 expected;
    };
    // In the first row, x would become 8 to 2, so it collapses around the middle, 5, with max just
    // below min. In the second, y shrinks to 5 to 5, which is still not empty.
    const Case cases[] = {
        {{0, 0, 10, 10}, {-8, 0}, {5, 0, 4.9f, 10}},  // too narrow: empty at the middle
        {{0, 0, 10, 10}, {-4, -5}, {4, 5, 6, 5}},     // exactly twice the amount still shrinks
        {{3, 0, 2, 1}, {2, 0}, {1, 0, 5, 1}},         // an empty axis grows from its min
        {{3, 0, 2, 1}, {-2, 1}, {3, -1, 2, 2}},       // a shrinking empty axis stays
        {{0, 0, 1, 1}, {0, 0}, {0, 0, 1, 1}},
        {{-1, -2, 1, 2}, {0.5f, 1}, {-1.5f, -3, 1.5f, 3}},
    };
    for (const Case& c : cases) {
        Aabb2 b = c.box;
        b.Inflate(c.d);
        EXPECT_FLOAT_EQ(b.min.x, c.expected.min.x);
        EXPECT_FLOAT_EQ(b.min.y, c.expected.min.y);
        EXPECT_FLOAT_EQ(b.max.x, c.expected.max.x);
        EXPECT_FLOAT_EQ(b.max.y, c.expected.max.y);
    }
}

TEST(Aabb2Test, CenterSizeClampAndIntersects)
{
    const Aabb2 box(0, 10, 4, 20);
    EXPECT_EQ(box.GetCenter(), Vector2(2, 15));
    EXPECT_EQ(box.GetSize(), Vector2(4, 10));
    EXPECT_EQ(box.GetWidth(), 4);
    EXPECT_EQ(box.GetHeight(), 10);
    const Aabb2 halfEmpty(5, 0, 1, 2);
    // x runs from 5 down to 1, so it counts as empty: its center is its min, 5, and its size is 0,
    // not -4.
    EXPECT_EQ(halfEmpty.GetCenter(), Vector2(5, 1));
    EXPECT_EQ(halfEmpty.GetSize(), Vector2(0, 2));

    struct ClampCase {
        Vector2 point, expected;
    };
    const ClampCase clamps[] = {
        {{-1, 15}, {0, 15}}, {{2, 25}, {2, 20}}, {{4, 10}, {4, 10}}, {{9, 5}, {4, 10}},
    };
    for (const ClampCase& c : clamps)
        EXPECT_EQ(box.Clamp(c.point), c.expected);
    EXPECT_EQ(halfEmpty.Clamp({9, 1}), Vector2(5, 1)); // above max on an empty axis gives min

    EXPECT_TRUE(Aabb2(0, 0, 1, 1).Intersects({1, 0, 2, 1}));  // touching
    EXPECT_TRUE(Aabb2(0, 0, 1, 1).Intersects({0.5f, 0.5f, 3, 3}));
    EXPECT_FALSE(Aabb2(0, 0, 1, 1).Intersects({1.01f, 0, 2, 1}));
    EXPECT_FALSE(Aabb2(0, 0, 1, 1).Intersects({0, 2, 1, 3}));
}

TEST(Aabb2Test, IsEqualWithinEpsilonOnEveryCoordinate)
{
    const Aabb2 box(1.0f, 2.0f, 3.0f, 4.0f);
    EXPECT_TRUE(box.IsEqual(box, 0.001f));
    EXPECT_TRUE(box.IsEqual(Aabb2(1.0005f, 1.9995f, 3.0005f, 3.9995f), 0.001f));
    // Strictly below the epsilon, coordinate by coordinate.
    EXPECT_FALSE(box.IsEqual(Aabb2(1.5f, 2.0f, 3.0f, 4.0f), 0.5f));
    // These three lines move one other coordinate each, so a comparison that left one out would
    // fail here.
    EXPECT_FALSE(box.IsEqual(Aabb2(1.0f, 2.01f, 3.0f, 4.0f), 0.001f));
    EXPECT_FALSE(box.IsEqual(Aabb2(1.0f, 2.0f, 2.99f, 4.0f), 0.001f));
    EXPECT_FALSE(box.IsEqual(Aabb2(1.0f, 2.0f, 3.0f, 4.01f), 0.001f));
}

TEST(IntAabb2Test, IntersectionMayComeOutEmpty)
{
    const IntAabb2 a(0, 0, 10, 10);
    // The larger min and the smaller max win on each axis: x is 5 to 10 and y is 0 to 5. Below, x
    // would be 11 to 10, hence empty.
    EXPECT_EQ(a.Intersection({5, -5, 20, 5}), IntAabb2(5, 0, 10, 5));
    EXPECT_TRUE(a.Intersection({11, 0, 20, 5}).IsEmpty());
    EXPECT_EQ(a.IntersectionWithPoints({12, 8}, {4, 2}), IntAabb2(4, 2, 10, 8));
    IntAabb2 s;
    s.Set({3, -4}, {-1, 6});
    EXPECT_EQ(s, IntAabb2(-1, -4, 3, 6));
}
