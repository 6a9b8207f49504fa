// Splines: length, points at distances, curved segments and nearest distances; gears placing a
// sibling on a spline, also driven by the timeline.

#include "SceneTestSupport.h"

#include "QelEngine/Common/Gear.h"
#include "QelEngine/Common/Image.h"
#include "QelEngine/Common/Scene.h"
#include "QelEngine/Common/Spline.h"
#include "Support/VectorNear.h"

#include <gtest/gtest.h>

#include <cfloat>

namespace SplineTests {

using namespace Qel;
using QelTest::AddChild;

SplinePoint* AddPoint(Spline& spline, Vector2 position, bool straight = true)
{
    auto* point = AddChild<SplinePoint>(spline);
    point->SetPosition(position);
    point->SetStraight(straight);
    return point;
}

// (0, 0), (100, 0), (100, 100), all straight.
void MakeCorner(Spline& spline)
{
    AddPoint(spline, Vector2(0.0f, 0.0f));
    AddPoint(spline, Vector2(100.0f, 0.0f));
    AddPoint(spline, Vector2(100.0f, 100.0f));
}

TEST(SplineTest, LengthAndPointsAtDistances)
{
    Spline spline;
    EXPECT_TRUE(spline.IsContainer());
    EXPECT_EQ(spline.GetLength(), 0.0f);
    EXPECT_EQ(spline.GetPointAt(10.0f), Vector2(0.0f, 0.0f));
    MakeCorner(spline);
    // Children that are not spline points are passed over.
    AddChild<Image>(spline, "not a point");
    spline.GetChildren().InsertAt(1, new Image, 0);
    EXPECT_FLOAT_EQ(spline.GetLength(), 200.0f);

    const std::pair<float, Vector2> cases[] = {
        {-1.0f, {0.0f, 0.0f}},    {0.0f, {0.0f, 0.0f}},      {50.0f, {50.0f, 0.0f}},
        {100.0f, {100.0f, 0.0f}}, {150.0f, {100.0f, 50.0f}}, {200.0f, {100.0f, 100.0f}},
        {500.0f, {100.0f, 100.0f}}, {FLT_MAX, {100.0f, 100.0f}},
    };
    for (auto [distance, expected] : cases) {
        SCOPED_TRACE(distance);
        EXPECT_VEC(spline.GetPointAt(distance), expected.x, expected.y, 1e-4f);
    }

    // One point: no length, the point everywhere from 0 on.
    Spline single;
    AddPoint(single, Vector2(7.0f, 8.0f));
    EXPECT_EQ(single.GetLength(), 0.0f);
    EXPECT_EQ(single.GetPointAt(5.0f), Vector2(7.0f, 8.0f));
    EXPECT_EQ(single.GetPointAt(-5.0f), Vector2(7.0f, 8.0f));
}

TEST(SplineTest, CurvedSegmentsFollowTheTangents)
{
    Spline spline;
    SplinePoint* a = AddPoint(spline, Vector2(0.0f, 0.0f), false);
    SplinePoint* b = AddPoint(spline, Vector2(100.0f, 0.0f), false);
    // Tangents along the segment: still a straight line.
    EXPECT_VEC(Spline::Interpolate(*a, *b, 0.5f), 50.0f, 0.0f, 1e-3f);
    // Down at the start and up at the end (degrees): a bulge of a quarter of the length.
    a->SetTangentAngle(90.0f);
    b->SetTangentAngle(-90.0f);
    EXPECT_VEC(Spline::Interpolate(*a, *b, 0.5f), 50.0f, 25.0f, 0.1f);
    EXPECT_VEC(Spline::Interpolate(*a, *b, 0.0f), 0.0f, 0.0f, 1e-4f);
    EXPECT_VEC(Spline::Interpolate(*a, *b, 1.0f), 100.0f, 0.0f, 1e-4f);
    // The weight scales the tangent.
    a->SetTangentWeight(2.0f);
    b->SetTangentWeight(2.0f);
    EXPECT_VEC(Spline::Interpolate(*a, *b, 0.5f), 50.0f, 50.0f, 0.1f);
    // Distances are measured along the straight segment, whatever the curve does.
    EXPECT_FLOAT_EQ(spline.GetLength(), 100.0f);
    EXPECT_VEC(spline.GetPointAt(50.0f), 50.0f, 50.0f, 0.1f);
    // Straight takes the line whatever the tangents say.
    a->SetStraight(true);
    EXPECT_VEC(spline.GetPointAt(50.0f), 50.0f, 0.0f, 1e-4f);
}

TEST(SplineTest, NearestDistances)
{
    Spline spline;
    MakeCorner(spline);
    const std::pair<Vector2, float> cases[] = {
        {{100.0f, 40.0f}, 140.0f},  // on the spline
        {{50.0f, -10.0f}, 50.0f},   // beside it
        {{120.0f, 70.0f}, 170.0f},
        {{-50.0f, 0.0f}, 0.0f},     // before the start
        {{300.0f, 100.0f}, 200.0f}, // past the end
        {{0.0f, 0.0f}, 0.0f},
    };
    for (auto [point, expected] : cases)
        EXPECT_NEAR(spline.GetNearestDistance(point), expected, 0.01f) << point.x << "," << point.y;

    // Points out of reach (beyond 100000) and splines without segments give 0.
    EXPECT_EQ(spline.GetNearestDistance(Vector2(1e7f, 0.0f)), 0.0f);
    Spline empty;
    EXPECT_EQ(empty.GetNearestDistance(Vector2(1.0f, 1.0f)), 0.0f);

    // A curved segment is sampled: the nearest distance of a curve point is about where it lies.
    Spline curve;
    SplinePoint* a = AddPoint(curve, Vector2(0.0f, 0.0f), false);
    AddPoint(curve, Vector2(100.0f, 0.0f), false)->SetTangentAngle(-90.0f);
    a->SetTangentAngle(90.0f);
    EXPECT_NEAR(curve.GetNearestDistance(curve.GetPointAt(30.0f)), 30.0f, 1.0f);
}

TEST(SplineTest, AnchoredPointsFollowTheSplinesSize)
{
    Spline spline;
    spline.SetSize(Vector2(300.0f, 40.0f));
    AddPoint(spline, Vector2(0.0f, 0.0f));
    AddPoint(spline, Vector2(0.0f, 0.0f))->SetAnchor(Vector2(1.0f, 0.0f));
    EXPECT_FLOAT_EQ(spline.GetLength(), 300.0f);
    spline.SetSize(Vector2(500.0f, 40.0f));
    EXPECT_FLOAT_EQ(spline.GetLength(), 500.0f);
}

class GearTest : public ::testing::Test {
protected:
    // The gear comes first, so it places the widget after the widget's own update.
    void SetUp() override
    {
        gear = AddChild<Gear>(parent, "gear");
        gear->SetWidgetName("fish");
        gear->SetSplineName("path");
        widget = AddChild<Image>(parent, "fish");
        spline = AddChild<Spline>(parent, "path");
        MakeCorner(*spline);
        spline->SetPosition(Vector2(10.0f, 20.0f));
    }

    Scene parent;
    Gear* gear = nullptr;
    Image* widget = nullptr;
    Spline* spline = nullptr;
};

TEST_F(GearTest, PlacesItsWidgetAlongTheSpline)
{
    const std::pair<float, Vector2> cases[] = {
        {0.0f, {10.0f, 20.0f}},   {0.25f, {60.0f, 20.0f}},   {0.75f, {110.0f, 70.0f}},
        {1.0f, {110.0f, 120.0f}}, {1.5f, {110.0f, 120.0f}}, {-1.0f, {10.0f, 20.0f}},
    };
    for (auto [offset, expected] : cases) {
        gear->SetSplineOffset(offset);
        parent.Update(0);
        SCOPED_TRACE(offset);
        EXPECT_VEC(widget->GetPosition(), expected.x, expected.y, 1e-3f);
    }
    // The widget's transform follows at once.
    EXPECT_EQ(widget->GetLocalTransform().tx, 10.0f);
    gear->SetSplineOffset(1.0f);
    gear->Update(0);
    EXPECT_EQ(widget->GetLocalTransform().tx, 110.0f);

    // A point object is placed the same way.
    auto* point = AddChild<PointObject>(parent, "dot");
    gear->SetWidgetName("dot");
    gear->SetSplineOffset(0.5f);
    parent.Update(0);
    EXPECT_VEC(point->GetPositionValue(), 110.0f, 20.0f, 1e-3f);
}

TEST_F(GearTest, NamesThatDoNotFitDoNothing)
{
    widget->SetPosition(Vector2(-5.0f, -5.0f));
    gear->SetSplineOffset(0.5f);
    for (auto [widgetName, splineName] : {std::pair{"fish", "nothing"}, {"fish", "fish"}, {"nothing", "path"},
                                          {"gear", "path"}, {"fish", "path/0"}}) {
        gear->SetWidgetName(widgetName);
        gear->SetSplineName(splineName);
        parent.Update(0);
        EXPECT_EQ(widget->GetPosition(), Vector2(-5.0f, -5.0f)) << widgetName << " on " << splineName;
    }
    Gear orphan;
    orphan.SetWidgetName("fish");
    orphan.SetSplineName("path");
    orphan.Update(0);
}

TEST_F(GearTest, TheTimelineMovesTheWidget)
{
    auto* offset = new TypedAnimator<float>;
    offset->SetPropertyPath("SplineOffset@Qel::Gear");
    offset->GetKeys().AddKey(0, 0.0f, 0);
    offset->GetKeys().AddKey(20, 1.0f, 0);
    gear->GetAnimators().Add(offset);
    parent.Play();
    EXPECT_VEC(widget->GetPosition(), 10.0f, 20.0f, 1e-3f);
    parent.Advance(500);
    EXPECT_VEC(widget->GetPosition(), 110.0f, 20.0f, 1e-3f);
    parent.Advance(500);
    EXPECT_VEC(widget->GetPosition(), 110.0f, 120.0f, 1e-3f);
}

} // namespace SplineTests
