// The game's helpers: angle and approach rules as tables (turn boundaries, infinities, NaN),
// random ranges on stream 0, geometry of graphics, scene walks, tokens.

#include "src/Common/GameUtils.h"
#include "src/Common/PositionalAudio.h"

#include "QelEngine/Common/LeafTestSupport.h"
#include "QelEngine/Common/SceneTestSupport.h"
#include "QelEngine/Common/TempFolder.h"
#include "Support/AudioFiles.h"

#include "QelEngine/Common/Application.h"
#include "QelEngine/Common/Audio.h"
#include "QelEngine/Common/Bone.h"
#include "QelEngine/Common/Image.h"
#include "QelEngine/Common/Localization.h"
#include "QelEngine/Common/MemoryStream.h"
#include "QelEngine/Common/ParticleEmitter.h"
#include "QelEngine/Common/ParticleTemplate.h"
#include "QelEngine/Common/Random.h"
#include "QelEngine/Common/Scene.h"
#include "QelEngine/Common/SoundSystem.h"
#include "QelEngine/Common/Text.h"
#include "Support/VectorNear.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using QelTest::AddChild;
using Qel::Vector2;

// Runs the helpers over tables of inputs with worked results, and over small actor trees that are
// built in the test and inspected after the call. Several helpers work on state shared by the
// whole process: random stream 0, the application's dictionary, the sound switch, the current
// music and the system cursor. The tests therefore seed the stream before they draw, and put the
// rest back through scope objects, TearDown or their last call, so that their order does not
// matter. The infinity and NaN defined here stand for broken input, for which the tables fix one
// definite answer.
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The range is closed at both ends. Whole positive turns end at 360 (720 gives 360) and whole
// negative ones at 0 (-720 gives 0), so one direction can come out as two numbers. Compare such
// angles with AngleDifference, not with ==.
TEST(AngleTest, NormalizeAngleWrapsIntoZeroTo360)
{
    const struct {
        float in, out;
    } cases[] = {
        {0.0f, 0.0f},       {-0.0f, 0.0f},     {-30.0f, 330.0f}, {360.0f, 360.0f}, {720.0f, 360.0f},
        {-360.0f, 0.0f},    {-720.0f, 0.0f},   {370.5f, 10.5f},  {-370.5f, 349.5f}, {359.75f, 359.75f},
        {1080.25f, 0.25f},  {kInf, 0.0f},      {-kInf, 0.0f},    {kNaN, 0.0f},
    };
    // The finite inputs are multiples of a quarter, which a float holds exactly, so the results
    // can be compared without a tolerance.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(NormalizeAngle(c.in), c.out);
    }
    // Huge angles take one step and land in range.
    for (float huge : {1e9f, -1e9f, 3.4e38f, -3.4e38f}) {
        // Near 1e9 neighbouring floats are 64 apart, so the exact remainder says little; only the
        // range and the return itself are checked.
        const float a = NormalizeAngle(huge);
        EXPECT_TRUE(a >= 0.0f && a <= 360.0f) << huge << " gave " << a;
    }
}

// The result is the signed turn from the first angle to the second: 350 to 10 is -340, and a full
// turn added gives 20. An exact half turn keeps the sign it was asked with, so 540 gives 180 and
// -540 gives -180. If either angle is not finite the answer is 0, which callers see as no turn.
TEST(AngleTest, AngleDifferenceTakesTheShortWay)
{
    const struct {
        float a, b, difference;
    } cases[] = {
        {350.0f, 10.0f, 20.0f},   {10.0f, 350.0f, -20.0f}, {0.0f, 180.0f, 180.0f},  {0.0f, -180.0f, -180.0f},
        {0.0f, 540.0f, 180.0f},   {0.0f, -540.0f, -180.0f}, {0.0f, 190.0f, -170.0f}, {0.0f, -190.0f, 170.0f},
        {170.0f, -170.0f, 20.0f}, {0.0f, 720.0f, 0.0f},    {-725.0f, 0.0f, 5.0f},   {90.0f, 90.0f, 0.0f},
        {kNaN, 10.0f, 0.0f},      {0.0f, kNaN, 0.0f},      {0.0f, kInf, 0.0f},      {-kInf, 0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " to " << c.b);
        EXPECT_FLOAT_EQ(AngleDifference(c.a, c.b), c.difference);
    }
    // At 1e30 a float cannot tell single turns apart, so only the range is checked.
    const float far = AngleDifference(0.0f, 1e30f);
    EXPECT_TRUE(far >= -180.0f && far <= 180.0f);
}

TEST(AngleTest, SignVectorsAndClamping)
{
    EXPECT_EQ(Sign(-2.0f), -1.0f);
    EXPECT_EQ(Sign(3.0f), 1.0f);
    EXPECT_EQ(Sign(0.0f), 0.0f);
    EXPECT_EQ(Sign(-0.0f), 0.0f);
    // NaN is neither above nor below 0 and so counts as having no sign.
    EXPECT_EQ(Sign(kNaN), 0.0f);

    EXPECT_VEC(VectorFromAngle(0.0f), 1.0f, 0.0f, 1e-6f);
    // With y pointing down, 90 degrees is downwards on the screen. The tolerance allows for pi
    // having no exact float.
    EXPECT_VEC(VectorFromAngle(90.0f), 0.0f, 1.0f, 1e-6f);
    EXPECT_VEC(VectorFromAngle(-180.0f), -1.0f, 0.0f, 1e-6f);
    EXPECT_VEC(VectorFromAngleRadians(3.14159265f / 2), 0.0f, 1.0f, 1e-6f);

    // The length of (3, 4) is 5, so a limit of 2.5 halves both parts. A vector within the limit
    // comes back unchanged, and the zero vector is not divided by its length.
    EXPECT_VEC(ClampLength(Vector2(3, 4), 2.5f), 1.5f, 2.0f, 1e-6f);
    EXPECT_EQ(ClampLength(Vector2(3, 4), 10.0f), Vector2(3, 4));
    EXPECT_EQ(ClampLength(Vector2(0, 0), 0.0f), Vector2(0, 0));
}

// The three versions may round differently but must agree within 1e-4 degrees. As with atan2, the
// sign of a zero matters: (-1, -0) gives -180 while (-3, 0) gives 180. The (1e-30, 1e-30) row
// keeps them from relying on the squared length, which would underflow to 0 in a float.
TEST(AngleTest, AnglesOfVectorsWhateverTheRounding)
{
    const struct {
        Vector2 v;
        float degrees;
    } cases[] = {
        {{1, 0}, 0.0f},    {{0, 2}, 90.0f},       {{-3, 0}, 180.0f},   {{-1, -0.0f}, -180.0f}, {{0, -1}, -90.0f},
        {{1, 1}, 45.0f},   {{-2, -2}, -135.0f},   {{3, 4}, 53.1301f},  {{1e-30f, 1e-30f}, 45.0f},
        {{0, 0}, 0.0f},    {{-0.0f, 0}, 180.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.v.x << ", " << c.v.y);
        EXPECT_NEAR(AngleFromVector(c.v), c.degrees, 1e-4f);
        EXPECT_NEAR(AngleFromVectorStepwise(c.v), c.degrees, 1e-4f);
        EXPECT_NEAR(AngleFromVectorInDouble(c.v), c.degrees, 1e-4f);
    }
}

TEST(AngleTest, VectorFromAngleInFloatPointsTheSameWay)
{
    for (float degrees : {0.0f, 10.0f, 90.0f, -180.0f, 200.0f, 359.5f, 720.0f, -45.0f}) {
        SCOPED_TRACE(degrees);
        const Vector2 v = VectorFromAngleInFloat(degrees);
        const Vector2 w = VectorFromAngle(degrees);
        EXPECT_VEC(v, w.x, w.y, 2e-6f);
        // Compared as a turn, because AngleFromVector answers between -180 and 180: 200 degrees
        // comes back as -160, which is the same direction.
        EXPECT_NEAR(AngleDifference(AngleFromVector(v), degrees), 0.0f, 1e-4f);
    }
    EXPECT_EQ(VectorFromAngleInFloat(0.0f), Vector2(1, 0));
}

TEST(AngleTest, UnitVectorsAndVectorsWithoutDirection)
{
    // Both functions give zero for a vector without a usable length. The two result columns are
    // kept apart so that a row may expect different answers of them.
    const struct {
        Vector2 v, unit, finiteUnit;
    } cases[] = {
        {{3, 4}, {0.6f, 0.8f}, {0.6f, 0.8f}},
        {{0, -2}, {0, -1}, {0, -1}},
        {{0, 0}, {0, 0}, {0, 0}},
        {{kNaN, 1}, {0, 0}, {0, 0}},
        // The length overflows: no direction is left.
        {{1e30f, 1e30f}, {0, 0}, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.v.x << ", " << c.v.y);
        EXPECT_VEC(UnitOrZero(c.v), c.unit.x, c.unit.y, 1e-6f);
        EXPECT_VEC(FiniteUnitOrZero(c.v), c.finiteUnit.x, c.finiteUnit.y, 1e-6f);
    }
    // Only the finite one takes an infinite length for no direction; the other divides by it.
    EXPECT_EQ(FiniteUnitOrZero(Vector2(kInf, 1)), Vector2(0, 0));
    EXPECT_EQ(FiniteUnitOrZero(Vector2(-kInf, kInf)), Vector2(0, 0));
    // Only y is checked: dividing by the infinite length gives 1 / inf = 0 for y, but inf / inf =
    // NaN for x.
    EXPECT_EQ(UnitOrZero(Vector2(kInf, 1)).y, 0.0f);
}

// The minimum is a speed in units a second, the rate a share of the remaining distance a second:
// over 10 units a rate of 0.5 moves 5 in one second. The return value tells whether the value now
// stands on the target, and a step that would pass it lands on it exactly. A target that is not
// finite stops the move; a value that is not finite is replaced by the target, whatever the
// speeds.
TEST(ApproachTest, MoveTowardsStepsWithoutPassing)
{
    const struct {
        float value, target, minimum, rate, dt;
        float result;
        bool arrived;
    } cases[] = {
        {0, 10, 1, 0, 1, 1, false},     // the minimum alone
        {0, 10, 0, 0.5f, 1, 5, false},  // a rate of the distance
        {0, 10, 0, 1, 1, 10, true},     // exactly there
        {0, 10, 100, 0, 1, 10, true},   // never past
        {10, 0, 1, 0, 1, 9, false},     // downwards
        {0, 10, 0, 0, 1, 0, false},     // no minimum, no rate: never moves
        {0, 10, 5, 1, 0, 0, false},     // dt 0: never moves
        {10, 10, 0, 0, 0, 10, true},    // started on the target
        {0, kNaN, 1, 1, 1, 0, false},   // a target that is no number leaves it alone
        {0, kInf, 1, 1, 1, 0, false},
        {kNaN, 4, 1, 1, 1, 4, true},    // a value that is none takes the target
        {-kInf, 4, 0, 1, 1, 4, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " to " << c.target << " min " << c.minimum << " rate " << c.rate
                                        << " dt " << c.dt);
        // MoveTowards changes its argument, so each row works on a copy. ApproachValue then gets
        // the untouched input and must return the same number.
        float value = c.value;
        EXPECT_EQ(MoveTowards(value, c.target, c.minimum, c.rate, c.dt), c.arrived);
        EXPECT_FLOAT_EQ(value, c.result);
        EXPECT_FLOAT_EQ(ApproachValue(c.value, c.target, c.minimum, c.rate, c.dt), c.result);
    }
}

TEST(ApproachTest, MovePointTowardsGoesAlongTheLine)
{
    // The point is carried from call to call. The first step goes 1 of the 5 units; the second
    // takes half of the remaining 4 and reaches (1.8, 2.4); the third could go 5 with 2 left, and
    // lands on the target.
    Vector2 p(0, 0);
    EXPECT_FALSE(MovePointTowards(p, Vector2(3, 4), 1.0f, 0.0f, 1.0f));
    EXPECT_VEC(p, 0.6f, 0.8f, 1e-6f);
    EXPECT_FALSE(MovePointTowards(p, Vector2(3, 4), 0.0f, 0.5f, 1.0f));
    EXPECT_VEC(p, 1.8f, 2.4f, 1e-5f);
    EXPECT_TRUE(MovePointTowards(p, Vector2(3, 4), 5.0f, 0.0f, 1.0f));
    EXPECT_EQ(p, Vector2(3, 4));
    EXPECT_TRUE(MovePointTowards(p, Vector2(3, 4), 0.0f, 0.0f, 0.0f)) << "already there";

    // One bad coordinate in the target is enough to leave the whole point where it is.
    EXPECT_FALSE(MovePointTowards(p, Vector2(kNaN, 0), 1.0f, 1.0f, 1.0f));
    EXPECT_EQ(p, Vector2(3, 4));
    // A point with one bad coordinate is replaced as a whole, even with no speed at all, so it
    // cannot stay lost.
    Vector2 lost(kNaN, 1);
    EXPECT_TRUE(MovePointTowards(lost, Vector2(2, 2), 0.0f, 0.0f, 0.1f));
    EXPECT_EQ(lost, Vector2(2, 2));
}

TEST(ApproachTest, RotateTowardsAngleTurnsTheShortWayAndLandsOnTheTargetAsGiven)
{
    // From 350 to 10 the angle goes up through 360 and ends exactly at 10.
    float angle = 350.0f;
    std::vector<float> path;
    bool arrived = false;
    // The limit of 20 steps ends the loop if the angle never arrives; the assertion below then
    // reports it.
    for (int step = 0; step < 20 && !arrived; ++step) {
        arrived = RotateTowardsAngle(angle, 10.0f, 30.0f, 0.0f, 0.1f);
        path.push_back(angle);
    }
    ASSERT_TRUE(arrived);
    EXPECT_EQ(angle, 10.0f);
    // Each step turns 30 * 0.1 = 3 degrees. Six of them reach 368, and the seventh covers the last
    // 2 of the 20 degrees.
    ASSERT_EQ(path.size(), 7u);
    // The last pair is left out, because the final step goes from 368 to the target's own number,
    // 10.
    for (size_t i = 0; i + 2 < path.size(); ++i)
        EXPECT_LT(path[i], path[i + 1]);
    // On the way the angle is not wrapped, so it may stand above 360 until it arrives.
    EXPECT_GT(path[path.size() - 2], 360.0f);

    // A maximum of -1 means no limit, while 0 is a real limit that stops the turn. In the third
    // row 90 degrees at rate 10 ask for 900 a second; held to 45, that is 4.5 in a tenth of a
    // second. From 720 to 0 nothing has to turn, but the angle still takes the target's number.
    const struct {
        float angle, target, minimum, rate, dt, maximum;
        float result;
        bool arrived;
    } cases[] = {
        {0, 190, 10, 0, 1, -1, -10, false},   // the short way round is downwards
        {0, 540, 10, 0, 1, -1, 10, false},    // 540 is 180: a half turn goes up
        {0, 90, 0, 10, 0.1f, 45, 4.5f, false}, // 900 degrees a second held to 45
        {0, 90, 0, 10, 0.1f, 0, 0, false},    // a maximum of 0 holds it still
        {0, 90, 0, 10, 0.1f, 2000, 90, true},  // a maximum above the speed does nothing
        {720, 0, 0, 0, 1, -1, 0, true},       // the same direction already
        {10, kNaN, 10, 1, 1, -1, 10, false},  // no target: no turn
        {10, -kInf, 10, 1, 1, -1, 10, false},
        {kNaN, 30, 1, 0, 0.1f, -1, 30, true}, // no angle: it takes the target
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.angle << " to " << c.target << " max " << c.maximum);
        float a = c.angle;
        EXPECT_EQ(RotateTowardsAngle(a, c.target, c.minimum, c.rate, c.dt, c.maximum), c.arrived);
        EXPECT_FLOAT_EQ(a, c.result);
    }
}

TEST(RandomRangeTest, StreamZeroSeededRepeatsItselfAndStaysInRange)
{
    // Only stream 0 is seeded. Stream 3 runs on from one call to the next, so equal lists also
    // show that its state does not leak into stream 0.
    auto draw = [](uint32_t seed) {
        Qel::SetRandomSeed(seed, 0);
        std::vector<float> values;
        for (int i = 0; i < 50; ++i) {
            values.push_back(RandomRange(2.0f, 5.0f));
            // Other streams do not disturb stream 0.
            Qel::RandomFloat(3);
        }
        return values;
    };
    const std::vector<float> first = draw(1234);
    EXPECT_EQ(draw(1234), first);
    EXPECT_NE(draw(99), first);
    for (float v : first)
        EXPECT_TRUE(v >= 2.0f && v <= 5.0f) << v;
    // Equal bounds give exactly that value, which makes them a way to switch the randomness off.
    EXPECT_EQ(RandomRange(5.0f, 5.0f), 5.0f);
    EXPECT_EQ(RandomRange(Range(-1.0f, -1.0f)), -1.0f);
    // Reversed bounds give values between them as well.
    for (int i = 0; i < 20; ++i) {
        const float v = RandomRange(3.0f, 1.0f);
        EXPECT_TRUE(v >= 1.0f && v <= 3.0f) << v;
    }
}

TEST(RandomRangeTest, APointOfTheSquareTakesYFromTheFirstDrawAndXFromTheSecond)
{
    // The order is the game's, not the compiler's: a build by another compiler plays the same.
    const struct {
        uint32_t seed;
        float reach;
    } cases[] = {{1, 13.0f}, {77, 0.3f}, {4096, 2.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "seed " << c.seed << " reach " << c.reach);
        Qel::SetRandomSeed(c.seed, 0);
        // These two draws are the values that RandomInSquare must use after the same seed is set
        // again.
        const float first = RandomRange(-c.reach, c.reach);
        const float second = RandomRange(-c.reach, c.reach);
        // If the two draws were equal, a swap of x and y could not be seen.
        ASSERT_NE(first, second);
        Qel::SetRandomSeed(c.seed, 0);
        // The second draw is x. Both draws written as arguments of one Vector2 call would leave
        // their order to the compiler, since C++ does not fix the order in which arguments are
        // evaluated.
        EXPECT_EQ(RandomInSquare(c.reach), Vector2(second, first));
    }
}

TEST(GeometryTest, RayLeavesTheBoxThroughTheSideTriedFirst)
{
    const Qel::Aabb2 box(0, 0, 10, 10);
    const struct {
        Vector2 point, direction;
        int side;
        Vector2 exit;
    } cases[] = {
        {{5, 5}, {-1, 0}, RectLeft, {0, 5}},   {{5, 5}, {1, 0}, RectRight, {10, 5}},
        {{5, 5}, {0, -1}, RectTop, {5, 0}},    {{5, 5}, {0, 1}, RectBottom, {5, 10}},
        {{5, 5}, {-1, -1}, RectLeft, {0, 0}},  // the corner: left before top
        {{5, 5}, {-1, -2}, RectTop, {2.5f, 0}}, {{2, 5}, {3, 1}, RectRight, {10, 7.6666665f}},
        {{5, 5}, {0, 0}, RectNoSide, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.direction.x << "," << c.direction.y);
        int side = -1;
        const Vector2 exit = IntersectRayWithRect(c.point, c.direction, box, &side);
        EXPECT_EQ(side, c.side);
        EXPECT_VEC(exit, c.exit.x, c.exit.y, 1e-5f);
    }
}

// The result is the dot product with the first direction, so it is a true distance only if that
// direction has length 1. For (2, 0) and a crossing at (5, 0) it is 10, not 5. Negative values lie
// behind the first point.
TEST(GeometryTest, IntersectLinesMeasuresAlongTheFirstDirection)
{
    float distance = -1.0f;
    ASSERT_TRUE(IntersectLines(Vector2(0, 0), Vector2(1, 0), Vector2(5, -1), Vector2(0, 1), distance));
    EXPECT_FLOAT_EQ(distance, 5.0f);
    ASSERT_TRUE(IntersectLines(Vector2(0, 0), Vector2(2, 0), Vector2(5, -1), Vector2(0, 3), distance));
    EXPECT_FLOAT_EQ(distance, 10.0f) << "(X - p1) . d1 with d1 twice as long";
    ASSERT_TRUE(IntersectLines(Vector2(1, 1), Vector2(1, 0), Vector2(0, 0), Vector2(0, 1), distance));
    EXPECT_FLOAT_EQ(distance, -1.0f) << "behind the first point";
    // A value no earlier call gave, to show that a failed call leaves the caller's variable alone.
    distance = 7.0f;
    // Lines this close to parallel count as parallel, although they would meet far away at x =
    // -10000.
    EXPECT_FALSE(IntersectLines(Vector2(0, 0), Vector2(1, 0), Vector2(0, 1), Vector2(1, 0.0001f), distance));
    EXPECT_FALSE(IntersectLines(Vector2(0, 0), Vector2(0, 0), Vector2(0, 1), Vector2(1, 0), distance));
    EXPECT_EQ(distance, 7.0f);
}

TEST(GeometryTest, GraphicPointsInWorldSpace)
{
    Qel::Scene parent;
    parent.SetPosition(Vector2(100, 0));
    parent.SetScale(Vector2(2, 2));
    Qel::Graphic* child = AddChild<Qel::Graphic>(parent, "child");
    child->SetPosition(Vector2(10, 10));
    child->SetSize(Vector2(4, 6));
    // The parent's scale applies to the child's place and its size: 100 + 2 * 10 = 120 for the
    // position, 2 * 2 more for the centre and 2 * 4 more for the corner.
    EXPECT_VEC(GetWorldPosition(*child), 120.0f, 20.0f, 1e-4f);
    EXPECT_VEC(GetGraphicCenter(*child), 124.0f, 26.0f, 1e-4f);
    EXPECT_VEC(GetGraphicCorner(*child), 128.0f, 32.0f, 1e-4f);
    EXPECT_VEC(GetWorldPosition(parent), 100.0f, 0.0f, 1e-6f);
}

TEST(GeometryTest, ABonesEndPointInWorldSpace)
{
    Qel::Scene skeleton;
    skeleton.SetPosition(Vector2(100, 0));
    skeleton.SetScale(Vector2(2, 2));
    auto* bone = AddChild<Qel::Bone>(skeleton, "arm");
    bone->SetIndex(1);
    bone->SetPosition(Vector2(5, 5));
    bone->SetRotation(90);
    bone->SetLength(10);
    // Poses the bone without moving time on; the end point below is the posed one.
    skeleton.Update(0);
    // Posed from (5, 5) down to (5, 15) in the skeleton, which doubles and moves it.
    EXPECT_VEC(GetGraphicPointAtAngle(*bone), 110.0f, 30.0f, 1e-3f);
}

TEST(GeometryTest, WorldBoundsCoverWhatTheSubtreeShows)
{
    Qel::Scene root;
    root.SetPosition(Vector2(1000, 0));
    Qel::Scene* holder = AddChild<Qel::Scene>(root, "holder");
    holder->SetSize(Vector2(500, 500));
    Qel::Image* image = AddChild<Qel::Image>(*holder, "image");
    image->SetPosition(Vector2(5, 5));
    image->SetSize(Vector2(10, 20));
    Qel::Text* label = AddChild<Qel::Text>(*holder, "label");
    label->SetPosition(Vector2(0, 30));
    label->SetSize(Vector2(2, 1));
    Qel::Image* hidden = AddChild<Qel::Image>(*holder, "hidden");
    hidden->SetSize(Vector2(900, 900));
    hidden->SetVisible(false);
    // Only the image and the text count: the holder shows nothing itself.
    Qel::Aabb2 bounds = GetWorldBounds(*holder);
    // The image covers (1005, 5) to (1015, 25) and the text (1000, 30) to (1002, 31), and the
    // result is the smallest box around both. The holder's 500 x 500 and the hidden image's 900 x
    // 900 would show at once if they were counted.
    EXPECT_EQ(bounds, Qel::Aabb2(1000, 5, 1015, 31));

    // Without content, every visible graphic's rectangle.
    Qel::Scene bare;
    Qel::Graphic* box = AddChild<Qel::Graphic>(bare, "box");
    box->SetPosition(Vector2(-3, 2));
    box->SetSize(Vector2(6, 4));
    bare.SetSize(Vector2(1, 1));
    bounds = GetWorldBounds(bare);
    // The box covers (-3, 2) to (3, 6); the top edge at 0 comes from the scene's own 1 x 1
    // rectangle, so the starting actor counts here too.
    EXPECT_EQ(bounds, Qel::Aabb2(-3, 0, 3, 6));

    // Hiding the starting actor hides its whole subtree, and an empty box is the answer.
    bare.SetVisible(false);
    EXPECT_TRUE(GetWorldBounds(bare).IsEmpty());
}

TEST(GeometryTest, SetActorAlphaKeepsTheColour)
{
    Qel::Graphic graphic;
    graphic.SetColor(Qel::Color(0xFF123456u));
    const struct {
        float alpha;
        uint32_t color;
    } cases[] = {
        {0.5f, 0x7F123456u}, {1.0f, 0xFF123456u}, {1.5f, 0xFF123456u},
        {0.0f, 0x00123456u}, {-1.0f, 0x00123456u}, {kNaN, 0x00123456u},
    };
    // One graphic goes through all rows, so its red, green and blue have to survive every call.
    // Alpha 0 in particular must not lose them, and NaN is taken as 0.
    for (const auto& c : cases) {
        SetActorAlpha(graphic, c.alpha);
        EXPECT_EQ(graphic.GetColor().value, c.color) << c.alpha;
    }
}

// Cut, not rounded: 0.999 * 255 is 254.7 and gives 254, or 0xFE. Only a full 1 is opaque. Infinity
// is held to 255, and NaN becomes 0.
TEST(ColourTest, WhiteWithAlphaTruncatesAndClamps)
{
    const struct {
        float alpha;
        uint32_t color;
    } cases[] = {
        {1.0f, 0xFFFFFFFFu}, {0.5f, 0x7FFFFFFFu},  {0.999f, 0xFEFFFFFFu}, {0.0f, 0x00FFFFFFu},
        {2.0f, 0xFFFFFFFFu}, {-1.0f, 0x00FFFFFFu}, {kNaN, 0x00FFFFFFu},   {kInf, 0xFFFFFFFFu},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WhiteWithAlpha(c.alpha).value, c.color) << c.alpha;
}

TEST(SceneWalkTest, ReplaceActorTakesPlacePropertiesAndChildren)
{
    Qel::Scene root;
    AddChild<Qel::Graphic>(root, "first");
    Qel::Scene* old = AddChild<Qel::Scene>(root, "old");
    AddChild<Qel::Graphic>(root, "last");
    old->SetPosition(Vector2(7, 8));
    old->SetColor(Qel::Color(0x80FF0000u));
    AddChild<Qel::Graphic>(*old, "a");
    AddChild<Qel::Graphic>(*old, "b");
    root.GetChildren().Set(1, old, 5); // the tag stays with the place

    auto* kept = new Qel::Scene;
    // With false the old actor is only taken out of the tree. Both actors hold two children
    // afterwards, so the new one has got copies.
    ReplaceActor(old, kept, false);
    ASSERT_EQ(root.GetChildren().Get(1), kept);
    EXPECT_EQ(root.GetChildren().GetTag(1), 5);
    EXPECT_EQ(kept->GetParent(), &root);
    EXPECT_EQ(kept->GetName(), "old");
    EXPECT_EQ(kept->GetPosition(), Vector2(7, 8));
    EXPECT_EQ(kept->GetColor().value, 0x80FF0000u);
    ASSERT_EQ(kept->GetChildren().GetCount(), 2u);
    EXPECT_EQ(kept->GetChildren().Get(1)->GetName(), "b");
    // Not deleted: the caller has it, whole.
    EXPECT_EQ(old->GetParent(), nullptr);
    EXPECT_EQ(old->GetChildren().GetCount(), 2u);
    // The old actor has no parent any more, so the caller has to delete it.
    delete old;

    auto* moved = new Qel::Scene;
    // Noted before the call, because with true the replaced actor is deleted and must not be used
    // again. The children themselves are moved, so this pointer stays good.
    Qel::Actor* childBefore = kept->GetChildren().Get(0);
    ReplaceActor(kept, moved, true);
    EXPECT_EQ(root.GetChildren().Get(1), moved);
    EXPECT_EQ(moved->GetChildren().Get(0), childBefore) << "a deleted actor's children move";
    EXPECT_EQ(root.GetChildren().GetCount(), 3u);
}

TEST(SceneWalkTest, AudioActorsBecomePositionalWhereverTheyAre)
{
    Qel::Scene root;
    Qel::Audio* top = AddChild<Qel::Audio>(root, "top");
    top->SetFile("splash.ogg");
    top->SetVolume(0.25f);
    Qel::Scene* inner = AddChild<Qel::Scene>(root, "inner");
    AddChild<Qel::Graphic>(*inner, "picture");
    AddChild<Qel::Audio>(*inner, "deep");
    ReplaceAudioWithPositionalAudio(root);

    // Fetched again by its place in the list: the actor there is a new object of another class, so
    // the pointer from before the call is not used.
    auto* positional = Qel::DynamicCast<PositionalAudio>(root.GetChildren().Get(0));
    ASSERT_NE(positional, nullptr);
    EXPECT_EQ(positional->GetName(), "top");
    EXPECT_EQ(positional->GetFile(), "splash.ogg");
    EXPECT_EQ(positional->GetVolume(), 0.25f);
    EXPECT_NE(Qel::DynamicCast<PositionalAudio>(inner->GetChildren().Get(1)), nullptr);
    EXPECT_EQ(Qel::DynamicCast<PositionalAudio>(inner->GetChildren().Get(0)), nullptr);
    // The count is unchanged, so the new actors stand in place of the old ones and not beside
    // them.
    EXPECT_EQ(root.GetChildren().GetCount(), 2u);
}

TEST(SceneWalkTest, BlendMarkersAndRestarts)
{
    Qel::Scene root;
    Qel::Graphic* glow = AddChild<Qel::Graphic>(root, "glow");
    glow->SetBlendMode(Qel::BlendMode::Add);
    Qel::Scene* group = AddChild<Qel::Scene>(root, "group");
    Qel::Graphic* deep = AddChild<Qel::Graphic>(*group, "deep");
    deep->SetBlendMode(Qel::BlendMode::Add);
    Qel::Graphic* burn = AddChild<Qel::Graphic>(*group, "burn");
    burn->SetBlendMode(Qel::BlendMode::Burn);
    // Only Add is set back to Default, at every depth; other blend modes such as Burn are kept.
    ResetAddBlendRecursive(root);
    EXPECT_EQ(glow->GetBlendMode(), Qel::BlendMode::Default);
    EXPECT_EQ(deep->GetBlendMode(), Qel::BlendMode::Default);
    EXPECT_EQ(burn->GetBlendMode(), Qel::BlendMode::Burn);

    // Every emitter below the root, however deep, and the root itself lose their particles.
    {
        Qel::ParticleEmitter top;
        Qel::Scene* middle = AddChild<Qel::Scene>(top, "middle");
        Qel::ParticleEmitter* below = AddChild<Qel::ParticleEmitter>(*middle, "below");
        // Three immortal particles are made in a step of no length, so none can run out before the
        // check. The assertion makes sure they exist, since a count of 0 after clearing would
        // otherwise prove nothing.
        for (Qel::ParticleEmitter* emitter : {&top, below}) {
            AddChild<Qel::ParticleTemplate>(*emitter, "look");
            emitter->SetImmortalParticles(true);
            emitter->SetNumber(3.0f);
            emitter->Step(0);
            ASSERT_EQ(emitter->GetParticleCount(), 3);
        }
        ClearParticlesRecursive(top);
        EXPECT_EQ(top.GetParticleCount(), 0);
        EXPECT_EQ(below->GetParticleCount(), 0);
    }

    // The marker plays on every actor of the name, but not below one that matched.
    Qel::Scene* fin = AddChild<Qel::Scene>(root, "fin");
    // The three markers of the same name stand on different frames, so the frame tells which one
    // was played.
    fin->GetMarkers().Add(QelTest::MakeMarker("Wave", 4));
    Qel::Scene* nested = AddChild<Qel::Scene>(*fin, "fin");
    nested->GetMarkers().Add(QelTest::MakeMarker("Wave", 6));
    Qel::Scene* other = AddChild<Qel::Scene>(*group, "fin");
    other->GetMarkers().Add(QelTest::MakeMarker("Wave", 8));
    PlayMarkerByName(root, "fin", "Wave");
    EXPECT_TRUE(fin->IsPlaying());
    EXPECT_EQ(fin->GetFrame(), 4);
    // The search goes no further down once an actor matches, so the inner one stays still although
    // its name and marker fit.
    EXPECT_FALSE(nested->IsPlaying());
    EXPECT_TRUE(other->IsPlaying());
    EXPECT_EQ(other->GetFrame(), 8);

    // Restarting leaves alone a subtree whose root has named markers.
    fin->Stop();
    // Both are stopped first, so that whether they play below depends on the restart alone.
    other->Stop();
    RestartAnimationsRecursive(root);
    EXPECT_TRUE(root.IsPlaying());
    EXPECT_TRUE(group->IsPlaying());
    EXPECT_FALSE(other->IsPlaying());
    EXPECT_FALSE(fin->IsPlaying());
    // Skipping an actor with markers skips everything under it as well.
    EXPECT_FALSE(nested->IsPlaying());
}

TEST(SceneWalkTest, AnimationProgressBetweenMarkers)
{
    Qel::Scene scene;
    scene.GetMarkers().Add(QelTest::MakeMarker("Open", 10));
    scene.GetMarkers().Add(QelTest::MakeMarker("Shut", 30));
    scene.GetMarkers().Add(QelTest::MakeMarker("Gone", 41));
    SetAnimationProgress(scene, 0.5f);
    // A frame lasts 50 ms here: the first two markers, at frames 10 and 30, are 500 and 1500 ms,
    // and halfway between them is 1000. The third marker plays no part.
    EXPECT_EQ(scene.GetTime(), 1000);
    SetAnimationProgress(scene, 0.0f);
    EXPECT_EQ(scene.GetTime(), 500);
    SetAnimationBetweenMarkers(scene, "Shut", "Gone", 0.5f);
    // Frames 30 and 41 are 1500 and 2050 ms, and half of the 550 between them is 275.
    EXPECT_EQ(scene.GetTime(), 1775) << "whole milliseconds, truncated";
    // The named markers may be given in reverse order; progress 1 is the second one named, frame
    // 10.
    SetAnimationBetweenMarkers(scene, "Gone", "Open", 1.0f);
    EXPECT_EQ(scene.GetTime(), 500);
}

TEST(SceneWalkDeathTest, MissingMarkersAreFatal)
{
    Qel::Scene scene;
    scene.GetMarkers().Add(QelTest::MakeMarker("Open", 10));
    // The call needs two markers and finds one. A death test runs its statement in a child
    // process, so the scene in this process is still usable on the next line.
    EXPECT_DEATH(SetAnimationProgress(scene, 0.5f), "Assertion failed");
    EXPECT_DEATH(SetAnimationBetweenMarkers(scene, "Open", "Shut", 0.5f), "Object not found: Shut");
}

TEST(SceneWalkTest, ChildGraphicsAreFoundAtAnyDepth)
{
    Qel::Scene root;
    Qel::Scene* panel = AddChild<Qel::Scene>(root, "panel");
    Qel::Graphic* button = AddChild<Qel::Graphic>(*panel, "button");
    // The function returns a reference, so the addresses are compared to show it is the very same
    // object.
    EXPECT_EQ(&GetChildGraphic(root, "button"), button);
    EXPECT_EQ(&GetChildGraphic(root, "panel"), panel);
}

TEST(SceneWalkDeathTest, AChildGraphicMustBeThereAndBeAGraphic)
{
    Qel::Scene root;
    // An audio actor has a name but is no graphic, which separates the message for a wrong class
    // from the one for a missing name.
    AddChild<Qel::Audio>(root, "plain");
    EXPECT_DEATH(GetChildGraphic(root, "plain"), "Not a graphic: plain");
    EXPECT_DEATH(GetChildGraphic(root, "missing"), "Object not found: missing");
}

TEST(SceneWalkTest, TextsAreFoundByNameAndChanged)
{
    Qel::Scene root;
    Qel::Text* score = AddChild<Qel::Text>(root, "Score");
    Qel::Scene* panel = AddChild<Qel::Scene>(root, "panel");
    Qel::Text* inner = AddChild<Qel::Text>(*panel, "Score");
    Qel::Text* shadow = AddChild<Qel::Text>(*panel, "ScoreShadow");
    AddChild<Qel::Text>(*panel, "Title");
    Qel::Scene* box = AddChild<Qel::Scene>(*panel, "box");
    Qel::Text* deepest = AddChild<Qel::Text>(*box, "Score");
    AddChild<Qel::Graphic>(root, "Score");                    // not a text

    // The first flag lets the search go below the direct children; the second lets the name merely
    // contain the text searched for, as "core" is contained in both Score and ScoreShadow. Actors
    // of that name which are not texts are passed over.
    std::vector<Qel::Text*> found;
    FindTextsByName(root, "Score", found, false, false);
    EXPECT_EQ(found, (std::vector<Qel::Text*>{score}));
    // Emptied before each search, so that every list shows the result of one call only.
    found.clear();
    FindTextsByName(root, "Score", found, true, false);
    EXPECT_EQ(found, (std::vector<Qel::Text*>{score, inner, deepest}));
    found.clear();
    FindTextsByName(root, "core", found, true, true);
    EXPECT_EQ(found, (std::vector<Qel::Text*>{score, inner, shadow, deepest}));

    // Setting and appending by name work at any depth but need the exact name, so the shadow's
    // text stays empty.
    SetTextByName(root, "Score", "+5");
    AppendTextByName(root, "Score", "0");
    EXPECT_EQ(score->GetText(), "+50");
    EXPECT_EQ(deepest->GetText(), "+50");
    EXPECT_EQ(shadow->GetText(), "");
}

// The application's dictionary for a test's duration.
class DictionaryScope {
public:
    // Takes the application's dictionary away and puts in one read from the text given. The old
    // one is kept whole, so nothing has to be loaded again at the end.
    explicit DictionaryScope(const std::string& text)
    {
        Qel::Application& application = Qel::Application::Instance();
        m_saved = std::move(application.localization);
        application.localization = std::make_unique<Qel::Localization>();
        application.localization->LoadFromText(text, "Dictionary.txt");
    }
    // Puts the saved dictionary back and destroys the test's own. Scopes have to end in the
    // reverse order of their making, which blocks in a test ensure.
    ~DictionaryScope() { Qel::Application::Instance().localization = std::move(m_saved); }

private:
    // May be null, if the application had no dictionary; the same null is then put back.
    std::unique_ptr<Qel::Localization> m_saved;
};

TEST(NumberTest, ThousandsAreSeparatedByTheDictionarysSeparator)
{
    {
        DictionaryScope dictionary("[THOUSANDS_SEPARATOR],\n[OTHER]x");
        // The sign does not count as a digit, so -123 gets no separator. The last number is
        // written as a subtraction because 2147483648 does not fit a 32 bit int; it is also the
        // one value whose positive counterpart does not fit.
        const struct {
            int32_t number;
            const char* text;
        } cases[] = {
            {0, "0"},           {999, "999"},         {1000, "1,000"},      {1234567, "1,234,567"},
            {100000, "100,000"}, {-123, "-123"},       {-1234, "-1,234"},    {-2147483647 - 1, "-2,147,483,648"},
        };
        for (const auto& c : cases)
            EXPECT_EQ(FormatThousands(c.number), c.text) << c.number;
        EXPECT_EQ(InsertThousandsSeparators(""), "");
        EXPECT_EQ(InsertThousandsSeparators("12345"), "12,345");
    }
    // The first dictionary is gone by now, as its block has ended. Without the separator's entry
    // the digits are left together, and the key's name must not appear between them.
    DictionaryScope withoutSeparator("[OTHER]x");
    EXPECT_EQ(FormatThousands(1234567), "1234567");
}

TEST(TextByNameTest, AppendingToADictionaryKeyAppendsToItsText)
{
    DictionaryScope dictionary("[STAGE]Stage\n");
    Qel::Scene root;
    Qel::Text* key = AddChild<Qel::Text>(root, "Number");
    Qel::Text* unknown = AddChild<Qel::Text>(*AddChild<Qel::Scene>(root, "panel"), "Number");
    key->SetText("$STAGE");
    unknown->SetText("$NO_SUCH_KEY");
    // The key has to be replaced by its text before anything is added: "$STAGE 3:" as a whole is
    // no key of this dictionary and would never turn into "Stage".
    AppendTextByName(root, "Number", " 3:");
    EXPECT_EQ(key->GetText(), "Stage 3:");
    EXPECT_EQ(unknown->GetText(), "$NO_SUCH_KEY 3:") << "a key the dictionary lacks stays as it is";
}

TEST(TokenTest, MessagesShowTheStartOfALongText)
{
    // The limit is 64 characters: a text of 64 is shown whole, one of 65 is cut to its first 64
    // with three dots after them.
    const std::string most(64, 'a');
    const struct {
        std::string text, shown;
    } cases[] = {
        {"", ""}, {"Level03", "Level03"}, {most, most}, {most + "b", most + "..."}, {most + most, most + "..."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShownInMessage(c.text), c.shown) << c.text.size();
}

TEST(TokenTest, SkipBlanksAndCommentsStopsAtTheNextCharacter)
{
    const std::string text = "  \t# a comment\r\n  # another\n\n  x = 1";
    Qel::MemoryStream stream(text.data(), int32_t(text.size()), 0);
    SkipBlanksAndComments(stream);
    // The next read gives the x, so the skipping must leave the first character it does not skip
    // in the stream. The text mixes both kinds of line end, an indented comment and an empty line.
    EXPECT_EQ(stream.ReadChar(), 'x');
}

TEST(AudioMuteTest, ScopedMuteRestoresTheSwitch)
{
    ASSERT_TRUE(Qel::Audio::sSoundsEnabled);
    {
        ScopedAudioMute outer;
        EXPECT_FALSE(Qel::Audio::sSoundsEnabled);
        {
            ScopedAudioMute inner;
            EXPECT_FALSE(Qel::Audio::sSoundsEnabled);
        }
        // The inner scope puts back what it found, which was off. Switching the sound on outright
        // would end the outer mute too early.
        EXPECT_FALSE(Qel::Audio::sSoundsEnabled);
    }
    EXPECT_TRUE(Qel::Audio::sSoundsEnabled);
}

// Sound shortcuts and the progress bar -----------------------------------------------------------

// Music and sound files in a mounted folder, and the engine's sound system with its device stopped.
class SoundShortcutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // With the device stopped, voices advance only when the test calls Render, so their
        // positions do not depend on real time.
        sound.GetMixer()->StopDevice();
        for (const char* name : {"music/deep.ogg", "music/boss.ogg"}) {
            const std::vector<uint8_t> ogg = TestAudio::OggSineBytes(48000, 2, 220.0, 1.0, 0.3f);
            folder.Write(name, std::string(ogg.begin(), ogg.end()));
        }
        const std::vector<uint8_t> wav = TestAudio::WavBytes(48000, 1, std::vector<int16_t>(4800, 1000));
        folder.Write("sfx/pop.wav", std::string(wav.begin(), wav.end()));
        // Mounted by its path, so the tests can name the files relative to the folder.
        Qel::BundleSystem::Instance().MountPlainBundle(folder.Path());
    }

    // The sound system outlives the test, so the music and all busy channels are stopped without a
    // fade, and one update then lets their slots empty before the device runs again. The temporary
    // folder is a member and is removed only after this.
    void TearDown() override
    {
        StopMusic(0.0f);
        for (int i = 0; i < Qel::kSoundChannelCount; ++i)
            if (const uint32_t handle = sound.GetChannel(i).GetHandle())
                sound.StopChannel(handle, 0.0f);
        sound.Update(0.0f);
        sound.GetMixer()->StartDevice();
    }

    // Finds the channel that holds a handle, or null once its sound is over. Handle 0 has to be
    // refused first, because it stands for no sound and would match a free channel.
    const Qel::SoundChannel* Slot(uint32_t handle) const
    {
        for (int i = 0; i < Qel::kSoundChannelCount; ++i)
            if (handle != 0 && sound.GetChannel(i).GetHandle() == handle)
                return &sound.GetChannel(i);
        return nullptr;
    }

    Qel::FileSystem& files = Qel::FileSystem::Instance();
    Qel::SoundSystem& sound = Qel::SoundSystem::Instance();
    QelTest::TempFolder folder;
};

TEST_F(SoundShortcutTest, MusicPlaysOnceByNameAndFadesOutWhenReplaced)
{
    PlayMusic("music/deep.ogg", false, true);
    const uint32_t deep = GetCurrentMusicChannel();
    ASSERT_NE(Slot(deep), nullptr);
    EXPECT_FALSE(Slot(deep)->IsPaused());
    EXPECT_EQ(GetCurrentMusic(), "music/deep.ogg");
    std::vector<float> out(2 * 4800);
    // Moves the voice on by 4800 frames of two channels, so that a restart would show as a jump
    // back to 0.
    sound.GetMixer()->Render(out.data(), 4800);
    uint32_t before = 0, after = 0;
    ASSERT_EQ(sound.GetMixer()->GetPositionMs(Slot(deep)->GetVoice(), before), Host::Audio::Result::Ok);

    // The same name again changes nothing: no restart.
    PlayMusic("music/deep.ogg", true, false);
    // The different flags do not matter: the name alone decides whether the music is already
    // playing.
    EXPECT_EQ(GetCurrentMusicChannel(), deep);
    ASSERT_EQ(sound.GetMixer()->GetPositionMs(Slot(deep)->GetVoice(), after), Host::Audio::Result::Ok);
    EXPECT_EQ(after, before);
    // Needed for the comparison above to mean anything, since two positions of 0 would be equal
    // after a restart too.
    EXPECT_GT(before, 0u);

    // Another name fades the first out over a second and fades itself in from silence.
    PlayMusic("music/boss.ogg", true, false);
    const uint32_t boss = GetCurrentMusicChannel();
    ASSERT_NE(boss, deep);
    ASSERT_NE(Slot(boss), nullptr);
    ASSERT_NE(Slot(deep), nullptr) << "still fading";
    // Half of the one second fade has passed; with the next 0.6 it is over.
    sound.Update(0.5f);
    EXPECT_NE(Slot(deep), nullptr);
    sound.Update(0.6f);
    sound.Update(0.0f); // the slot of a voice that ended is emptied at the next update
    EXPECT_EQ(Slot(deep), nullptr);

    // An empty name stops the music.
    PlayMusic("", false, false);
    EXPECT_EQ(GetCurrentMusic(), "");
    EXPECT_EQ(GetCurrentMusicChannel(), 0u);
    sound.Update(1.1f);
    sound.Update(0.0f);
    EXPECT_EQ(Slot(boss), nullptr);

    PlayMusic("music/deep.ogg", false, false);
    // Without a fade a single update is enough to free the slot.
    StopMusic(0.0f);
    sound.Update(0.0f);
    EXPECT_EQ(GetCurrentMusic(), "");
    EXPECT_EQ(Slot(GetCurrentMusicChannel()), nullptr);
}

TEST_F(SoundShortcutTest, SoundFilesPlayAtOnceWithTheirVolumeAndPan)
{
    const uint32_t plain = PlaySoundFile("sfx/pop.wav");
    ASSERT_NE(Slot(plain), nullptr);
    EXPECT_FALSE(Slot(plain)->IsPaused());
    const uint32_t placed = PlaySoundFileVolumePan("sfx/pop.wav", 0.25f, 0.5f);
    ASSERT_NE(Slot(placed), nullptr);
    EXPECT_FALSE(Slot(placed)->IsPaused());
    EXPECT_FLOAT_EQ(Slot(placed)->GetVolume(), 0.25f);
    EXPECT_FLOAT_EQ(Slot(placed)->GetPan(), 0.5f);
    // A file that is not there gives handle 0 and no failure, so callers can pass the result on
    // unchecked to code that takes 0 for no sound.
    EXPECT_EQ(PlaySoundFile("sfx/missing.wav"), 0u);
}

TEST(CursorTest, TheSystemCursorStateIsRemembered)
{
    ASSERT_TRUE(IsSystemCursorVisible());
    SetSystemCursorVisible(false, false);
    EXPECT_FALSE(IsSystemCursorVisible());
    SetSystemCursorVisible(false, true);
    EXPECT_FALSE(IsSystemCursorVisible());
    // Ends with the cursor visible again, the state the first line of this test asks for.
    SetSystemCursorVisible(true, false);
    EXPECT_TRUE(IsSystemCursorVisible());
}

class ProgressBarGlTest : public QelTest::LeafTest {};

TEST_F(ProgressBarGlTest, TheDonePartIsGreenTheRestRed)
{
    renderer.BeginRenderFrame();
    renderer.ClearScreen(Qel::Color(0xFF000000u));
    // Makes one unit one pixel, so the bar's coordinates can be read as pixel positions.
    renderer.SetProjection2d(Vector2(0, 0), Vector2(float(Side), float(Side)));
    // The bar is 20 pixels wide, so a quarter is 5: pixels 4 to 8 are green and 9 to 23 red. The
    // right edge, 24, and the row above the top, 9, are outside and stay black.
    DrawProgressBar(Qel::Aabb2(4, 10, 24, 14), 0.25f);
    renderer.EndRenderFrame();
    const std::vector<uint32_t>& frame = host.frames.back();
    EXPECT_EQ(At(frame, 5, 12), 0xFF00FF00u);
    EXPECT_EQ(At(frame, 8, 12), 0xFF00FF00u);
    EXPECT_EQ(At(frame, 9, 12), 0xFFFF0000u);
    EXPECT_EQ(At(frame, 23, 12), 0xFFFF0000u);
    EXPECT_EQ(At(frame, 24, 12), 0xFF000000u);
    EXPECT_EQ(At(frame, 5, 9), 0xFF000000u);
}

} // namespace
