// The collision toolkit against hand-computed cases: circles against the corners, faces and
// closed sides of corner boxes, the tile pieces' point tests and shape normals, probing and
// sliding, crushing between blockers, closed friends' houses, the steering fields, and the line
// test across diagonal cells and solid edges. The test tileset Rock has pieces that fill their
// cell and a collision margin of a quarter cell.

#include "Support/TestLevel.h"

#include "src/Common/TileGrid.h"
#include "src/Game/DefaultBoxBlocker.h"
#include "src/Game/TileCollision.h"
#include "Support/VectorNear.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace TileCollisionTests {

using Qel::Vector2;

constexpr float kTolerance = 1e-4f;

// A blocker whose box moves: the crusher's kind, which straight-line checks pass through.
class Slab : public Qel::RTTIClass<Slab, DefaultBoxBlocker> {
public:
    static constexpr std::string_view ClassName = "TileCollisionTests::Slab";
    Vector2 motion;
    bool moving = true;
    bool IsPassThrough() const override { return moving; }
    void GetMotion(Vector2& out) const override { out = motion; }
};

template <class T>
T* AddBox(GameTest::TestLevel& test, const Vector2& min, const Vector2& max)
{
    auto* box = new T;
    box->SetCorners(min, max);
    test.level->AddObject(box);
    return box;
}

// One solid corner, (2, 1), at the point (3, 2): its box spans 2.49 .. 3.51 and 1.49 .. 2.51, and
// Rock rounds it by 0.25.
class IsolatedCorner : public ::testing::Test {
protected:
    void SetUp() override
    {
        test.Corners({".....", "..#..", ".....", "....."});
        test.PlaceAvatar({0.5f, 4.5f});
        test.Start();
    }
    GameTest::TestLevel test;
};

TEST_F(IsolatedCorner, CirclesArePushedOffItsRoundCornersAndOutThroughItsFaces)
{
    struct Case {
        const char* what;
        Vector2 from;
        float radius;
        bool contact;
        Vector2 to;
        Vector2 normal;
    };
    const float diagonal = 0.5f * std::sqrt(0.5f);
    const Case cases[] = {
        // Off the right-bottom corner: 0.29 along both axes is nearer than 0.25 + 0.25.
        {"round corner", {3.8f, 2.8f}, 0.25f, true, {3.51f + diagonal, 2.51f + diagonal}, {std::sqrt(0.5f), std::sqrt(0.5f)}},
        {"beyond the round corner", {3.9f, 2.9f}, 0.25f, false, {3.9f, 2.9f}, {}},
        {"left-top corner", {2.2f, 1.2f}, 0.25f, true, {2.49f - diagonal, 1.49f - diagonal}, {-std::sqrt(0.5f), -std::sqrt(0.5f)}},
        // Above the top face: out to 1.49 - 0.5.
        {"top face", {3.0f, 1.2f}, 0.25f, true, {3.0f, 0.99f}, {0, -1}},
        {"left face", {2.2f, 2.1f}, 0.25f, true, {1.99f, 2.1f}, {-1, 0}},
        {"bottom face", {2.8f, 2.7f}, 0.1f, true, {2.8f, 2.86f}, {0, 1}},
        {"clear of the right face", {4.2f, 2.0f}, 0.1f, false, {4.2f, 2.0f}, {}},
    };
    for (const Case& c : cases) {
        Vector2 position = c.from;
        Vector2 normal(9, 9);
        EXPECT_EQ(CollideCircleWithTiles(position, c.radius, normal, *test.level), c.contact) << c.what;
        EXPECT_VEC(position, c.to.x, c.to.y, kTolerance);
        if (c.contact)
            EXPECT_VEC(normal, c.normal.x, c.normal.y, kTolerance);
        else
            EXPECT_VEC(normal, 9, 9, kTolerance);
    }
}

TEST(TileShapeNormalTest, EachShapeHasItsNormal)
{
    struct Case {
        uint16_t codes[4];
        float a, b;
        Vector2 normal;
    };
    const float r = std::sqrt(0.5f);
    const Case cases[] = {
        {{0x101}, 0.5f, 0.5f, {r, r}},
        {{0x102}, 0.5f, 0.5f, {-r, r}},
        {{0x103}, 0.3f, 0.9f, {0, 1}},
        {{0x104}, 0.5f, 0.5f, {r, -r}},
        {{0x105}, 0.3f, 0.9f, {1, 0}},
        {{0x106}, 0.8f, 0.6f, {0.447214f, 0.894427f}},   // past the "/" diagonal: towards right-bottom
        {{0x106}, 0.2f, 0.3f, {-0.5547f, -0.83205f}},    // before it: towards left-top
        {{0x107}, 0.5f, 0.5f, {r, r}},
        {{0x108}, 0.5f, 0.5f, {-r, -r}},
        {{0x109}, 0.7f, 0.2f, {0.83205f, -0.5547f}},     // right of the "\" diagonal
        {{0x109}, 0.2f, 0.7f, {-0.5547f, 0.83205f}},
        {{0x10A}, 0.5f, 0.5f, {-1, 0}},
        {{0x10B}, 0.5f, 0.5f, {-r, r}},
        {{0x10C}, 0.5f, 0.5f, {0, -1}},
        {{0x10D}, 0.5f, 0.5f, {r, -r}},
        {{0x10E}, 0.5f, 0.5f, {-r, -r}},
        {{0x10F}, 0.5f, 0.5f, {0, 0}},
        {{0x000F}, 0.5f, 0.5f, {0, 0}},                   // no tileset: no shape
        {{0x101, 0x102}, 0.5f, 0.5f, {0, 1}},             // layers combine: both top corners
        {{0x101, 0x0002}, 0.5f, 0.5f, {r, r}},            // a layer without a tileset counts for nothing
        {{0x101}, 0.0f, 0.0f, {0, 0}},                    // on the corner itself: no direction
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Qel::Sprintf("codes %X %X at %.2f %.2f", c.codes[0], c.codes[1], double(c.a), double(c.b)));
        EXPECT_VEC(GetTileShapeNormal(c.codes, c.a, c.b), c.normal.x, c.normal.y, kTolerance);
    }
}

TEST(CornerBoxTest, ClosedSidesNeitherRoundNorPush)
{
    const Qel::Aabb2 box(0.0f, 0.0f, 1.0f, 1.0f);
    struct Case {
        const char* what;
        bool top, bottom, left, right;
        Vector2 from;
        bool contact;
        Vector2 to;
        Vector2 normal;
    };
    const Case cases[] = {
        // Beyond the right-top corner with the right side closed: straight up, not round.
        {"right closed", true, true, true, false, {1.1f, -0.1f}, true, {1.1f, -0.2f}, {0, -1}},
        {"all open", true, true, true, true, {1.1f, -0.1f}, true, {1.0f + 0.2f * std::sqrt(0.5f), -0.2f * std::sqrt(0.5f)},
         {std::sqrt(0.5f), -std::sqrt(0.5f)}},
        // Below a box whose bottom is closed nothing pushes, even inside it.
        {"bottom closed", true, false, true, true, {0.5f, 0.9f}, false, {0.5f, 0.9f}, {}},
        {"nothing open", false, false, false, false, {0.5f, 0.5f}, false, {0.5f, 0.5f}, {}},
        // The shallower of two open faces wins.
        {"nearer face", true, true, true, true, {0.1f, 0.3f}, true, {-0.2f, 0.3f}, {-1, 0}},
    };
    for (const Case& c : cases) {
        Vector2 position = c.from;
        Vector2 normal;
        EXPECT_EQ(PushCircleOutOfCornerBox(box, position, 0.2f, normal, c.top, c.bottom, c.left, c.right), c.contact) << c.what;
        EXPECT_VEC(position, c.to.x, c.to.y, kTolerance);
        if (c.contact) {
            EXPECT_VEC(normal, c.normal.x, c.normal.y, kTolerance);
        }
    }
}

TEST(CornerBoxTest, CirclesAreStrictlyInsideOrOut)
{
    Vector2 position(3.0f, 4.0f);
    Vector2 normal;
    EXPECT_FALSE(PushCircleOutOfCircle(0.0f, 0.0f, position, 5.0f, normal)); // touching is no contact
    EXPECT_TRUE(PushCircleOutOfCircle(0.0f, 0.0f, position, 10.0f, normal));
    EXPECT_VEC(position, 6, 8, kTolerance);
    EXPECT_VEC(normal, 0.6f, 0.8f, kTolerance);
}

TEST(TileCollisionTest, ACornerOnTheRimOfTheGridIsClosedOutwards)
{
    GameTest::TestLevel test;
    // Corner (2, 2) sits on the last corner row: its bottom side is never open.
    test.Corners({".....", ".....", "..#.."});
    test.PlaceAvatar({0.5f, 0.5f});
    test.Start();
    Vector2 position(3.0f, 3.3f);
    Vector2 normal;
    EXPECT_FALSE(CollideCircleWithTiles(position, 0.1f, normal, *test.level));
    EXPECT_VEC(position, 3.0f, 3.3f, kTolerance);
    // From above it still pushes up.
    position = {3.0f, 2.6f};
    EXPECT_TRUE(CollideCircleWithTiles(position, 0.1f, normal, *test.level));
    EXPECT_VEC(position, 3.0f, 2.49f - 0.35f, kTolerance);
}

// The point tests read the tile pieces' texels: these tests run on the headless device.
class TileCollisionGlTest : public ::testing::Test {
protected:
    void Start(const std::vector<std::string>& corners, const Vector2& avatar)
    {
        test.Corners(corners);
        test.PlaceAvatar(avatar);
        test.Start();
    }
    // A floor of solid corners along y = 3, from x = 1 to 9: the cells above and below it show
    // pieces, so the rock of the point tests spans y = 2 .. 4.
    void StartFloor() { Start({"..........", "..........", "#########.", "..........", ".........."}, {0.5f, 0.5f}); }

    GameTest::TestLevel test{GameTest::TestLevel::WithDevice};
};

TEST_F(TileCollisionGlTest, PointTestsFollowThePiecesAndTheirShapes)
{
    // The isolated corner (2, 1) at the point (3, 2).
    Start({".....", "..#..", ".....", "....."}, {0.5f, 4.5f});
    // The four cells round the corner show a piece each; the cell's shape gives the normal.
    Vector2 normal;
    EXPECT_TRUE(IsPointBlocked(3.5f, 2.5f, *test.level, &normal)); // cell (3, 2): its left-top corner
    EXPECT_VEC(normal, std::sqrt(0.5f), std::sqrt(0.5f), kTolerance);
    EXPECT_TRUE(IsPointBlocked(2.5f, 1.5f, *test.level, &normal)); // cell (2, 1): its right-bottom corner
    EXPECT_VEC(normal, -std::sqrt(0.5f), -std::sqrt(0.5f), kTolerance);
    EXPECT_FALSE(IsPointBlocked(1.5f, 1.5f, *test.level));
    EXPECT_FALSE(IsPointBlocked(-0.5f, 1.5f, *test.level)); // outside the grid
    EXPECT_FALSE(IsPointBlocked(std::numeric_limits<float>::quiet_NaN(), 1.5f, *test.level));
    EXPECT_VEC(GetGridNormal(3.75f, 2.5f, *test.level), 0.83205f, 0.5547f, kTolerance);
    EXPECT_VEC(GetGridNormal(-3.0f, 2.5f, *test.level), 0, 0, kTolerance);
}


TEST_F(TileCollisionGlTest, AProbeOverlappingTheFloorPointsStraightUp)
{
    StartFloor();
    Vector2 normal;
    // The pieces of the cells above the floor line start at y = 2.
    EXPECT_TRUE(ProbeCircleAgainstTiles(5.5f, 1.9f, 0.3f, normal, *test.level));
    EXPECT_VEC(normal, 0, -1, kTolerance);
    EXPECT_FALSE(ProbeCircleAgainstTiles(5.5f, 1.5f, 0.3f, normal, *test.level));
    EXPECT_VEC(normal, 0, 0, kTolerance);
}

TEST_F(TileCollisionGlTest, ResolvingSlidesAlongTheWallAndFallsBackFromDeepInside)
{
    StartFloor();
    // Moving down and right into the floor: the downward part is taken away, the rightward kept.
    Vector2 position(5.8f, 1.8f);
    Vector2 normal;
    bool touched = false;
    EXPECT_TRUE(ResolveCircleCollision(nullptr, 5.5f, 1.65f, position, 0.3f, normal, *test.level, nullptr, &touched));
    EXPECT_TRUE(touched);
    EXPECT_VEC(normal, 0, -1, kTolerance);
    EXPECT_NEAR(position.x, 5.8f, kTolerance);
    EXPECT_LT(position.y, 1.7f + kTolerance);

    // Deep in the rock every probe is blocked all round: twenty tries, then the old position.
    position = {5.5f, 3.0f};
    EXPECT_TRUE(ResolveCircleCollision(nullptr, 5.5f, 1.0f, position, 0.3f, normal, *test.level));
    EXPECT_VEC(position, 5.5f, 1.0f, kTolerance);

    // In open water nothing happens and nothing is touched.
    position = {5.5f, 0.9f};
    EXPECT_FALSE(ResolveCircleCollision(nullptr, 5.5f, 0.8f, position, 0.3f, normal, *test.level, nullptr, &touched));
    EXPECT_FALSE(touched);
    EXPECT_VEC(position, 5.5f, 0.9f, kTolerance);
}

// Stepping out of the floor stops at the first step of 0.005 units whose circle touches nothing,
// however few of its samples the step before still touched: where the circle ends it is free, a
// step back it is not, and it has not been put back where it started.
TEST_F(TileCollisionGlTest, SteppingOutOfTheWallStopsAtTheFirstFreeStep)
{
    StartFloor();
    struct Case {
        float fromX, fromY, toX, toY, radius;
    };
    // Each starts already touching the floor (only the samples at its bottom), so that it has to
    // step out along the normal.
    const Case cases[] = {
        {5.5f, 1.75f, 5.5f, 1.78f, 0.3f},   // straight down
        {5.5f, 1.74f, 5.8f, 1.76f, 0.3f},   // down and right, sliding
        {2.3f, 1.83f, 2.1f, 1.86f, 0.2f},   // down and left, a smaller circle
        {7.2f, 1.77f, 7.25f, 1.79f, 0.25f}, // steeply down
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.fromX << ", " << c.fromY << " to " << c.toX << ", " << c.toY);
        Vector2 into, ignored;
        ASSERT_TRUE(ProbeCircleAgainstTiles(c.fromX, c.fromY, c.radius, ignored, *test.level));
        ASSERT_TRUE(ProbeCircleAgainstTiles(c.toX, c.toY, c.radius, into, *test.level));
        Vector2 position(c.toX, c.toY), normal;
        ASSERT_TRUE(ResolveCircleCollision(nullptr, c.fromX, c.fromY, position, c.radius, normal, *test.level));
        EXPECT_FALSE(ProbeCircleAgainstTiles(position.x, position.y, c.radius, ignored, *test.level));
        const Vector2 stepBack = position - into * 0.005f;
        EXPECT_TRUE(ProbeCircleAgainstTiles(stepBack.x, stepBack.y, c.radius, ignored, *test.level));
        EXPECT_LT(position.y, c.fromY);
    }
}

TEST_F(TileCollisionGlTest, AMovingBlockerPushingIntoTheFloorCrushes)
{
    StartFloor();
    for (const auto& [motion, crushes] : {std::pair{Vector2(0, 1), true}, std::pair{Vector2(1, 0), false}}) {
        SCOPED_TRACE(crushes ? "pushing down" : "moving sideways");
        // The floor's corner boxes push the circle up to y = 2.14, then a slab reaching down to
        // 2.1 pushes it back down.
        Slab* slab = AddBox<Slab>(test, {5.0f, 1.5f}, {6.0f, 2.1f});
        slab->motion = motion;
        Vector2 position(5.5f, 2.3f);
        Vector2 normal;
        Blocker* crusher = slab;
        EXPECT_TRUE(CollideCircleWithTiles(position, 0.1f, normal, *test.level, &crusher));
        EXPECT_EQ(crusher, crushes ? slab : nullptr);
        EXPECT_VEC(normal, 0, 1, kTolerance);
        EXPECT_VEC(position, 5.5f, 2.2f, kTolerance);
        slab->Remove();
        test.level->MaintainObjectLists();

        // The tile pieces start at y = 2: the probe lifts the circle to 1.925, where a slab
        // reaching down to 1.9 pushes it back.
        slab = AddBox<Slab>(test, {5.0f, 1.3f}, {6.0f, 1.9f});
        slab->motion = motion;
        position = {5.5f, 1.95f};
        bool touched = false;
        EXPECT_TRUE(ResolveCircleCollision(nullptr, 5.5f, 1.95f, position, 0.1f, normal, *test.level, &crusher, &touched));
        EXPECT_TRUE(touched);
        EXPECT_EQ(crusher, crushes ? slab : nullptr);
        EXPECT_VEC(normal, 0, 1, kTolerance);
        EXPECT_VEC(position, 5.5f, 2.0f, kTolerance);
        slab->Remove();
        test.level->MaintainObjectLists();
    }
    // Without a crusher asked for, moving blockers are not met at all.
    Slab* slab = AddBox<Slab>(test, {5.0f, 0.0f}, {6.0f, 1.0f});
    Vector2 position(5.5f, 1.05f);
    Vector2 normal;
    EXPECT_FALSE(CollideCircleWithTiles(position, 0.1f, normal, *test.level));
    slab->moving = false;
    EXPECT_TRUE(CollideCircleWithTiles(position, 0.1f, normal, *test.level));
    EXPECT_VEC(position, 5.5f, 1.1f, kTolerance);
}

TEST_F(TileCollisionGlTest, ClosedHousesHoldOffTheAvatarAndSolidOnesEveryone)
{
    StartFloor();
    auto* house = test.Add<GameTest::TestHouse>({5.1f, 0.03f}, "house");
    // The house's circle: centre (5, 0), radius 1.27 + the mover's.
    Vector2 position(5.5f, 0.0f);
    Vector2 normal;
    EXPECT_FALSE(ResolveCircleCollision(&test.Avatar(), 5.5f, 0.0f, position, 0.2f, normal, *test.level));
    EXPECT_FLOAT_EQ(house->closedTimer, 0.3f);
    EXPECT_VEC(test.Avatar().GetExternalPush(), 8, 0, kTolerance);
    // Only the avatar is shoved.
    GameObject stranger;
    EXPECT_FALSE(ResolveCircleCollision(&stranger, 5.5f, 0.0f, position, 0.2f, normal, *test.level));
    EXPECT_VEC(test.Avatar().GetExternalPush(), 8, 0, kTolerance);

    house->solid = true;
    EXPECT_TRUE(ResolveCircleCollision(&stranger, 5.5f, 0.0f, position, 0.2f, normal, *test.level));
    EXPECT_VEC(position, 5.0f + 1.47f, 0.0f, kTolerance);
    EXPECT_VEC(normal, 1, 0, kTolerance);

    // A filled house no longer collides, an open door only re-arms the timer.
    house->filled = true;
    house->closedTimer = 0.0f;
    position = {5.5f, 0.0f};
    EXPECT_FALSE(ResolveCircleCollision(&stranger, 5.5f, 0.0f, position, 0.2f, normal, *test.level));
    EXPECT_EQ(house->closedTimer, 0.0f);
    house->filled = false;
    house->solid = false;
    house->doorClosed = false;
    EXPECT_FALSE(ResolveCircleCollision(&test.Avatar(), 5.5f, 0.0f, position, 0.2f, normal, *test.level));
    EXPECT_FLOAT_EQ(house->closedTimer, 0.3f);
    EXPECT_VEC(test.Avatar().GetExternalPush(), 8, 0, kTolerance);
}

TEST(SteeringFieldTest, WallNormalsAndRepulsionPointAwayFromSolidCorners)
{
    GameTest::TestLevel test;
    test.Corners({".......", ".......", ".......", "...#...", ".......", ".......", "......."});
    test.PlaceAvatar({0.5f, 0.5f});
    test.Start();
    // Corner (3, 3) at the point (4, 4). In the cell right-below it, the open corners of its four
    // corners' windows sum to (0, 0), (1, 0), (0, 1) and (1, 1), blended at the cell's middle.
    EXPECT_VEC(GetSmoothWallNormal(4.5f, 4.5f, *test.level), 0.5f, 0.5f, kTolerance);
    EXPECT_VEC(GetSmoothWallNormal(4.0f, 4.0f, *test.level), 0.0f, 0.0f, kTolerance);
    EXPECT_VEC(GetSmoothWallNormal(3.75f, 4.5f, *test.level), -0.25f, 0.5f, kTolerance);
    // One unit below the corner: pushed down by 8 / (1 + 1).
    EXPECT_VEC(GetWallRepulsion(4.0f, 5.0f, *test.level), 0, 4, kTolerance);
    // Two units to the left, diagonally: 8 / (2.83^3 + 1) along the diagonal.
    const float strength = 8.0f / (std::pow(std::sqrt(8.0f), 3.0f) + 1.0f);
    EXPECT_VEC(GetWallRepulsion(2.0f, 2.0f, *test.level), -strength * std::sqrt(0.5f), -strength * std::sqrt(0.5f), kTolerance);
    // On the corner itself there is no direction; far from it nothing.
    EXPECT_VEC(GetWallRepulsion(4.0f, 4.0f, *test.level), 0, 0, kTolerance);
    EXPECT_VEC(GetWallRepulsion(7.5f, 7.5f, *test.level), 0, 0, kTolerance);
    // Points at the ends of the float range look at empty corners far outside the grid.
    for (const float far : {3.0e38f, -3.0e38f}) {
        EXPECT_VEC(GetSmoothWallNormal(far, -far, *test.level), 0, 0, kTolerance);
        EXPECT_VEC(GetWallRepulsion(far, far, *test.level), 0, 0, kTolerance);
    }
}

TEST(VelocityTest, TheNormalPartIsTakenAwayOrReflected)
{
    struct Case {
        Vector2 velocity;
        float factor;
        float s;
        Vector2 after;
    };
    const Case cases[] = {
        {{1, -2}, 1, -2, {1, 0}},  // into the surface: slides
        {{1, -2}, 2, -4, {1, 2}},  // bounces
        {{1, 2}, 1, 2, {1, 2}},    // leaving it: untouched
        {{3, 0}, 1, 0, {3, 0}},    // along it
    };
    for (const Case& c : cases) {
        Vector2 v = c.velocity;
        EXPECT_FLOAT_EQ(RemoveNormalComponent(v, {0, 1}, c.factor), c.s);
        EXPECT_VEC(v, c.after.x, c.after.y, kTolerance);
    }
    Vector2 point(2, 4);
    EXPECT_FLOAT_EQ(PushOutOfPlane(point, {0, 1}, {0, 5}, 1), -1);
    EXPECT_VEC(point, 2, 5, kTolerance);
}

// Corners (1, 1) and (2, 2) make cell (2, 2) a "\" wall; corners (4, 1) and (5, 1) an edge along
// y = 2 from x = 5 to 6.
class LineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test.Corners({"........", ".#..##..", "..#.....", "........", "........"});
        test.PlaceAvatar({0.5f, 5.5f});
        test.Start();
    }
    bool Blocked(Vector2 a, Vector2 b) { return MovementBlockedByGrid(a.x, a.y, b.x, b.y, *test.level); }
    GameTest::TestLevel test;
};

TEST_F(LineTest, DiagonalWallsAndSolidEdgesBlock)
{
    struct Case {
        const char* what;
        Vector2 a, b;
        bool blocked;
    };
    const Case cases[] = {
        {"inside one plain cell", {3.2f, 3.2f}, {3.8f, 3.7f}, false},
        {"across the \\ wall inside its cell", {2.8f, 2.2f}, {2.2f, 2.8f}, true},
        {"along the \\ wall's side", {2.8f, 2.2f}, {2.9f, 2.6f}, false},
        {"into the \\ cell from outside, across the wall", {3.5f, 2.3f}, {2.2f, 2.8f}, true},
        {"through the \\ cell's open half", {3.5f, 2.2f}, {2.8f, 1.5f}, false},
        {"across the solid edge", {5.5f, 1.5f}, {5.5f, 2.5f}, true},
        {"beside the solid edge", {3.5f, 1.5f}, {3.5f, 2.5f}, false},
        {"a long way through open water", {0.5f, 4.5f}, {8.5f, 4.2f}, false},
        {"a long way across the edge", {5.2f, 0.3f}, {5.9f, 5.5f}, true},
        {"from far outside across the edge", {5.5f, -1e6f}, {5.5f, 1e6f}, true},
        {"from far outside past the grid", {-1e6f, 9.5f}, {1e6f, 9.5f}, false},
        {"nowhere", {std::numeric_limits<float>::quiet_NaN(), 1.0f}, {5.5f, 2.5f}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Blocked(c.a, c.b), c.blocked) << c.what;
}

TEST_F(LineTest, BlockersStopTheLineWithATallerBox)
{
    AddBox<DefaultBoxBlocker>(test, {6.5f, 3.5f}, {7.5f, 4.0f});
    // The box grows by 0.15 sideways and 1.5 up and down: 6.35 .. 7.65, 2.0 .. 5.5.
    EXPECT_TRUE(Blocked({6.4f, 2.1f}, {6.4f, 2.9f}));
    EXPECT_FALSE(Blocked({6.3f, 0.0f}, {6.3f, 6.0f}));
    EXPECT_TRUE(Blocked({0.5f, 3.0f}, {8.5f, 3.1f}));
    // A moving blocker is passed through.
    Slab* slab = AddBox<Slab>(test, {0.5f, 4.5f}, {1.5f, 5.0f});
    EXPECT_FALSE(Blocked({1.0f, 4.2f}, {1.0f, 5.3f}));
    slab->moving = false;
    EXPECT_TRUE(Blocked({1.0f, 4.2f}, {1.0f, 5.3f}));
}

TEST(SegmentBoxTest, EndsBeyondOneSideOrCornersOnOneSideMiss)
{
    const Qel::Aabb2 box(0, 0, 2, 2);
    struct Case {
        Vector2 a, b;
        bool hit;
    };
    const Case cases[] = {
        {{-1, 1}, {3, 1}, true},     // straight through
        {{-1, -1}, {-1, 3}, false},  // both left of it
        {{-1, 3}, {3, -1}, true},    // across the middle diagonally
        {{-1, 1}, {1, 3}, false},    // the line only touches the left-bottom corner
        {{1, 1}, {1.5f, 1.5f}, true}, // inside
        {{3, 0.5f}, {3, 0.6f}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SegmentIntersectsBox(box, c.a, c.b), c.hit) << c.a.x << "," << c.a.y << " " << c.b.x << "," << c.b.y;
}

TEST(NoGridTest, WithoutATileGridOnlyBlockersCount)
{
    GameTest::TestLevel test;
    test.PlaceAvatar({0.5f, 0.5f});
    test.Start();
    ASSERT_EQ(test.level->GetMainGrid(), nullptr);
    Vector2 normal(1, 1);
    EXPECT_FALSE(IsPointBlocked(1, 1, *test.level, &normal));
    EXPECT_VEC(GetGridNormal(1, 1, *test.level), 0, 0, kTolerance);
    EXPECT_FALSE(ProbeCircleAgainstTiles(1, 1, 0.5f, normal, *test.level));
    EXPECT_VEC(GetSmoothWallNormal(1, 1, *test.level), 0, 0, kTolerance);
    EXPECT_VEC(GetWallRepulsion(1, 1, *test.level), 0, 0, kTolerance);
    EXPECT_FALSE(MovementBlockedByGrid(0, 0, 10, 10, *test.level));
    Vector2 position(1, 1);
    EXPECT_FALSE(CollideCircleWithTiles(position, 0.5f, normal, *test.level));
    AddBox<DefaultBoxBlocker>(test, {1.2f, 0.0f}, {2.0f, 2.0f});
    EXPECT_TRUE(CollideCircleWithTiles(position, 0.5f, normal, *test.level));
    EXPECT_VEC(position, 0.7f, 1.0f, kTolerance);
    EXPECT_TRUE(MovementBlockedByGrid(0, 1, 10, 1, *test.level));
    EXPECT_TRUE(ResolveCircleCollision(nullptr, 0, 1, position = {1, 1}, 0.5f, normal, *test.level));
}

} // namespace TileCollisionTests

QEL_REGISTER_CLASS(TileCollisionTests::Slab);
