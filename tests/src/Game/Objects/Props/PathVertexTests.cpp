// Path vertices: the chain resolver (level order, duplicates by the seeded stream, broken and
// circular chains traced) and the measured path through a chain.

#include "Support/LogRecorder.h"
#include "Support/TestLevel.h"

#include "src/Game/LevelCheckpoint.h"
#include "src/Game/Objects/Props/PathVertex.h"
#include "src/Game/Objects/Props/VertexPath.h"

#include "QelEngine/Common/MemoryStream.h"
#include "QelEngine/Common/Random.h"

#include <gtest/gtest.h>

#include <cmath>

namespace PathVertexTests {

using GameTest::LogRecorder;
using GameTest::TestLevel;
using Qel::Vector2;

// One vertex as a level file would hold it. An empty next ends the chain, and a name may appear
// more than once.
struct Vertex {
    std::string name;
    std::string next;
    Vector2 position;
};

class PathVertexTest : public ::testing::Test {
protected:
    // Writes the vertices into the level file in the order given, then starts the level. That
    // order matters for duplicates, since a drawn index counts through them as listed. Call it
    // once, with all the vertices the test needs.
    Level& Start(const std::vector<Vertex>& vertices)
    {
        for (const Vertex& vertex : vertices)
            test.FileObject("PathVertex", Qel::Sprintf("\t\tPosition [ %.5f %.5f ]\n", double(vertex.position.x),
                                                       double(vertex.position.y)) +
                                              "\t\tName \"" + vertex.name + "\"\n\t\tNextVertexName \"" + vertex.next +
                                              "\"\n");
        return test.Start();
    }
    // The names and x positions of a chain, "A@1 B@2".
    static std::string Show(const std::vector<PathVertex*>& chain)
    {
        std::string text;
        for (const PathVertex* vertex : chain)
            text += (text.empty() ? "" : " ") + vertex->GetName() + "@" + Qel::Sprintf("%g", double(vertex->GetPosition().x));
        return text;
    }

    TestLevel test;
};

// The file lists C first, so the result can only come from following the names. A chain may also
// start in the middle, and an empty first name gives an empty chain without a trace.
TEST_F(PathVertexTest, AChainFollowsTheNamesAndEndsAtAnEmptyOne)
{
    Level& level = Start({{"C", "", {3, 0}}, {"A", "B", {1, 0}}, {"B", "C", {2, 0}}});
    LogRecorder log;
    EXPECT_EQ(Show(PathVertex::ResolveChain(level, "A")), "A@1 B@2 C@3");
    EXPECT_EQ(Show(PathVertex::ResolveChain(level, "B")), "B@2 C@3");
    EXPECT_TRUE(PathVertex::ResolveChain(level, "").empty());
    EXPECT_EQ(log.Text(), "");
}

// A circular chain ends like a broken one: from X the walk takes Y, and Y's next name X is no
// longer a candidate because X is already in the chain. The lookup finds nothing and logs the same
// line as for a missing name.
TEST_F(PathVertexTest, BrokenAndCircularChainsAreTracedAndEndThere)
{
    Level& level = Start({{"A", "B", {1, 0}}, {"B", "Nowhere", {2, 0}}, {"X", "Y", {5, 0}}, {"Y", "X", {6, 0}}});
    LogRecorder log;
    EXPECT_EQ(Show(PathVertex::ResolveChain(level, "A")), "A@1 B@2");
    EXPECT_EQ(log.Text(), "Path vertex Nowhere not found (this may be caused by circular references)\n");
    // The text is compared whole, so the earlier trace must go first.
    log.Clear();
    EXPECT_EQ(Show(PathVertex::ResolveChain(level, "X")), "X@5 Y@6");
    EXPECT_EQ(log.Text(), "Path vertex X not found (this may be caused by circular references)\n");
    log.Clear();
    // Unlike the empty name, an unknown first name is traced, though both give an empty chain.
    EXPECT_TRUE(PathVertex::ResolveChain(level, "Missing").empty());
    EXPECT_NE(log.Text().find("Path vertex Missing not found"), std::string::npos);

    // An inactive vertex is no candidate.
    level.FindObject("B")->Deactivate();
    level.MaintainObjectLists();
    log.Clear();
    // The chain now stops at A and the trace names B instead of Nowhere, since the walk never gets
    // as far as B's own next name.
    EXPECT_EQ(Show(PathVertex::ResolveChain(level, "A")), "A@1");
    EXPECT_NE(log.Text().find("Path vertex B not found"), std::string::npos);
}

// Predicts the resolver's draw by running the same stream twice. The generator is seeded alike
// each time, and the loop variable only sets how many numbers are skipped first. The first run
// reads the next number itself, the second leaves that number to ResolveChain. This works only
// while finding the lone A takes nothing from the stream and choosing among the three Bs takes one
// RandomInt(3).
TEST_F(PathVertexTest, DuplicateNamesAreChosenByTheSeededStream)
{
    Level& level = Start({{"A", "B", {0, 0}}, {"B", "", {10, 0}}, {"B", "", {20, 0}}, {"B", "", {30, 0}}});
    std::set<std::string> seen;
    for (uint32_t seed = 1; seed <= 30; ++seed) {
        Qel::SetRandomSeed(7, 0);
        for (uint32_t i = 0; i < seed; ++i)
            Qel::RandomInt(3);
        const int expected = Qel::RandomInt(3);
        Qel::SetRandomSeed(7, 0);
        for (uint32_t i = 0; i < seed; ++i)
            Qel::RandomInt(3);
        const std::vector<PathVertex*> chain = PathVertex::ResolveChain(level, "A");
        ASSERT_EQ(chain.size(), 2u);
        // The Bs stand at 10, 20 and 30 in file order, so a draw of 1 must give the second, at 10
        // * (1 + 1) = 20.
        EXPECT_EQ(chain[1]->GetPosition().x, 10.0f * float(expected + 1)) << "seed " << seed;
        seen.insert(Show(chain));
    }
    EXPECT_EQ(seen.size(), 3u) << "every duplicate gets its turn";
    // The random stream is shared by the whole program, so it is put back to a fixed state for
    // whatever runs next.
    Qel::SetRandomSeed(1, 0);
}

TEST_F(PathVertexTest, ThePathSpreadsADistanceEvenlyOverItsSegments)
{
    // A short segment then a long one: half the distance reaches the middle vertex. The curve
    // overshoots a little past the short segment's end, which its measure counts.
    Level& level = Start({{"A", "B", {0, 0}}, {"B", "C", {1, 0}}, {"C", "", {10, 0}}});
    VertexPath path;
    path.Build(PathVertex::ResolveChain(level, "A"));
    ASSERT_EQ(path.GetLengths().size(), 2u);
    // The lengths are running totals, one per segment: 1.125 at B and 10.125 at C, which leaves 9
    // for the second segment.
    EXPECT_NEAR(path.GetLengths()[0], 1.125f, 1e-4f);
    EXPECT_NEAR(path.GetTotalLength(), 10.125f, 1e-3f);
    EXPECT_EQ(path.GetLengths()[1], path.GetTotalLength());
    // Each of the two segments gets half of the total, whatever its own length. Distance 5.0625
    // therefore lands on B at x 1, where going by true length would already be well into the long
    // segment.
    EXPECT_NEAR(path.PointAt(path.GetTotalLength() * 0.5f).x, 1.0f, 1e-4f);
    // Distances outside the path are held to its ends: below zero gives the first point, far
    // beyond the total gives the last.
    EXPECT_EQ(path.PointAt(-5.0f), Vector2(0, 0));
    // Comparisons such as less-than are false for NaN, so an ordinary range check can let it
    // through. It has to end up at the first point as well.
    EXPECT_EQ(path.PointAt(std::nanf("")), Vector2(0, 0));
    EXPECT_NEAR(path.PointAt(1e9f).x, 10.0f, 1e-4f);

    // A vertex that leaves the level leaves the path.
    EXPECT_TRUE(path.Forget(level.FindObject("B")));
    // Three vertices become two, and the lengths are measured anew for the single segment left.
    EXPECT_EQ(path.GetVertices().size(), 2u);
    EXPECT_EQ(path.GetLengths().size(), 1u);
    // The result tells whether the path held the vertex, so a second call for the same one gives
    // false.
    EXPECT_FALSE(path.Forget(level.FindObject("B")));
}

TEST_F(PathVertexTest, PathsWithoutLengthGiveTheirFirstPoint)
{
    Level& level = Start({{"A", "B", {2, 3}}, {"B", "", {2, 3}}, {"S", "", {4, 5}}});
    struct Case {
        const char* first;
        Vector2 point;
    };
    // Three ways to have no length: two vertices on the same spot, a single vertex without a
    // segment, and no vertex at all, which gives the origin. Sharing out a distance over a total
    // of zero must not produce NaN, which would fail the exact comparison below.
    for (const Case& c : {Case{"A", {2, 3}}, Case{"S", {4, 5}}, Case{"", {0, 0}}}) {
        VertexPath path;
        path.Build(PathVertex::ResolveChain(level, c.first));
        EXPECT_EQ(path.GetTotalLength(), 0.0f) << c.first;
        for (float d : {0.0f, 1.0f, -1.0f}) {
            const Vector2 point = path.PointAt(d);
            EXPECT_EQ(point, c.point) << c.first << " at " << d;
        }
    }
}

TEST_F(PathVertexTest, AVertexKeepsItsNextNameInTheCheckpoint)
{
    Start({{"A", "B", {1, 2}}, {"B", "", {2, 2}}});
    Qel::MemoryStream stream(0, Qel::MemoryStream::AutoResize);
    WriteLevelCheckpoint(*test.level, stream);
    Qel::MemoryStream in(stream.GetData(), int32_t(stream.GetSize()), 0);
    std::string error;
    std::unique_ptr<Level> restored = ReadLevelCheckpoint(in, error);
    ASSERT_NE(restored, nullptr) << error;
    auto* a = dynamic_cast<PathVertex*>(restored->FindObject("A"));
    ASSERT_NE(a, nullptr);
    // The link is kept as a name, which is what ResolveChain looks up, so a chain can be resolved
    // again in the restored level.
    EXPECT_EQ(a->GetNextVertexName(), "B");
    EXPECT_EQ(a->GetPosition(), Vector2(1, 2));
}

} // namespace PathVertexTests

namespace PathVertexTests {

// Asked for it, a chain whose last vertex leads back into itself is a closed loop: where it leads
// is given, and nothing is traced; other chains are as without the question.
TEST_F(PathVertexTest, AClosedLoopIsGivenWithWhereItLeadsBack)
{
    // A, B and C form a full loop. P leads into the loop of Q and R without being part of it, X
    // breaks off, and E simply ends.
    Level& level = Start({{"A", "B", {1, 0}}, {"B", "C", {2, 0}}, {"C", "A", {3, 0}}, {"P", "Q", {5, 0}},
                          {"Q", "R", {6, 0}}, {"R", "Q", {7, 0}}, {"X", "Gone", {9, 0}}, {"E", "", {8, 0}}});
    struct Case {
        const char* first;
        const char* chain;
        // Index in the returned chain of the vertex the last one leads back to, or -1 without a
        // loop. For P the chain is P, Q, R and R leads to Q, so it is 1.
        int loopsTo;
        const char* traced;
    };
    for (const Case& c : {Case{"A", "A@1 B@2 C@3", 0, ""}, Case{"P", "P@5 Q@6 R@7", 1, ""},
                          Case{"X", "X@9", -1, "Path vertex Gone not found"}, Case{"E", "E@8", -1, ""},
                          Case{"", "", -1, ""}}) {
        SCOPED_TRACE(c.first);
        LogRecorder log;
        // 99 is no expected answer, so the resolver has to write the result even when there is no
        // loop.
        int loopsTo = 99;
        EXPECT_EQ(Show(PathVertex::ResolveChain(level, c.first, &loopsTo)), c.chain);
        EXPECT_EQ(loopsTo, c.loopsTo);
        if (*c.traced) {
            EXPECT_NE(log.Text().find(c.traced), std::string::npos) << log.Text();
        } else {
            EXPECT_EQ(log.Text(), "");
        }
    }
}

} // namespace PathVertexTests
