// The first generated level played: the avatar is steered with the arrow keys along the shortest
// swims through the cave, with the demo data's tuning, tilesets and scene libraries, and the tiles'
// collision on a headless device: it gathers the stems, delivers them to their house and ends
// the level at the exit, the corner farthest from its start.

#include "Support/DemoData.h"
#include "Support/TestLevel.h"

#include "src/Game/Objects/Exit.h"
#include "src/Game/Objects/FriendsHouse.h"
#include "src/Game/Objects/Stem.h"

#include "QelEngine/Common/InputEvent.h"

#include <gtest/gtest.h>

#include <climits>
#include <deque>

using GameTest::DemoData;
using GameTest::TestLevel;

namespace {

Qel::InputEvent Key(int type, const char* key)
{
    return Qel::InputEvent(type, "KEYBOARD", 0, key);
}

// Swimming distances over the grid's open corners to the goal corner, INT_MAX where it cannot go.
class DistanceField {
public:
    DistanceField(const TileGrid& grid, const Qel::IntVector2& goal)
        : m_width(grid.GetWidth() - 1), m_height(grid.GetHeight() - 1),
          m_distance(size_t(m_width) * size_t(m_height), INT_MAX)
    {
        std::deque<Qel::IntVector2> queue{goal};
        At(goal) = 0;
        while (!queue.empty()) {
            const Qel::IntVector2 c = queue.front();
            queue.pop_front();
            for (const Qel::IntVector2& n : Neighbours(c))
                if (grid.GetCornerOrEmpty(n.x, n.y) == 0 && Inside(n) && At(n) == INT_MAX) {
                    At(n) = At(c) + 1;
                    queue.push_back(n);
                }
        }
    }

    bool Inside(const Qel::IntVector2& c) const { return c.x >= 0 && c.y >= 0 && c.x < m_width && c.y < m_height; }
    int Get(const Qel::IntVector2& c) const { return Inside(c) ? m_distance[Index(c)] : INT_MAX; }
    // The open corner farthest from the goal.
    Qel::IntVector2 Farthest() const
    {
        Qel::IntVector2 best;
        int distance = -1;
        for (int i = 0; i < m_height; ++i)
            for (int j = 0; j < m_width; ++j)
                if (Get({j, i}) != INT_MAX && Get({j, i}) > distance) {
                    distance = Get({j, i});
                    best = {j, i};
                }
        return best;
    }
    // Two steps down the field from the corner.
    Qel::IntVector2 Ahead(Qel::IntVector2 c) const
    {
        for (int step = 0; step < 2; ++step) {
            Qel::IntVector2 best = c;
            for (const Qel::IntVector2& n : Neighbours(c))
                if (Get(n) < Get(best))
                    best = n;
            c = best;
        }
        return c;
    }

private:
    static std::array<Qel::IntVector2, 4> Neighbours(const Qel::IntVector2& c)
    {
        return {Qel::IntVector2(c.x + 1, c.y), Qel::IntVector2(c.x - 1, c.y), Qel::IntVector2(c.x, c.y + 1),
                Qel::IntVector2(c.x, c.y - 1)};
    }
    size_t Index(const Qel::IntVector2& c) const { return size_t(c.y) * size_t(m_width) + size_t(c.x); }
    int& At(const Qel::IntVector2& c) { return m_distance[Index(c)]; }

    int m_width;
    int m_height;
    std::vector<int> m_distance;
};

// The world point of a corner entry.
Qel::Vector2 CornerPoint(const TileGrid& grid, const Qel::IntVector2& c)
{
    return Qel::Vector2(float(grid.GetOffsetX() + c.x + 1), float(grid.GetOffsetY() + c.y + 1)) * grid.GetCellSize();
}

} // namespace

TEST(DemoLevelPlayTest, TheAvatarGathersTheStemsFillsTheHouseAndEndsAtTheExit)
{
    // The harness brings the device, the services and the in-game screen's stand-in; the demo
    // data, mounted after its fixtures, wins over them.
    TestLevel test(TestLevel::WithDevice);
    const DemoData data;
    ASSERT_TRUE(g_vars.Load(data.Path("Config.cfg")));
    LoadTilesets(true);
    test.level = std::make_unique<Level>();
    Level& level = *test.level;
    level.Start(data.Path("Data/Levels/Level01.vql"), Level::HelperState{});
    GameObject* avatar = level.GetAvatar();
    ASSERT_NE(avatar, nullptr);
    const TileGrid& grid = *level.GetMainGrid();

    const Qel::Vector2 start = avatar->GetPosition();
    const DistanceField fromStart(grid, grid.NearestCorner(start.x, start.y));
    const Qel::IntVector2 goalCorner = fromStart.Farthest();
    const Qel::Vector2 goal = CornerPoint(grid, goalCorner);
    ASSERT_GT((goal - start).GetLength(), 10.0f) << "the level is too small to tell a swim";

    std::vector<Stem*> stems;
    FriendsHouse* house = nullptr;
    Exit* exit = nullptr;
    for (const auto& entry : level.GetObjects()) {
        if (auto* stem = Qel::DynamicCast<Stem>(entry.item))
            stems.push_back(stem);
        else if (auto* found = Qel::DynamicCast<FriendsHouse>(entry.item))
            house = found;
        else if (auto* found = Qel::DynamicCast<Exit>(entry.item))
            exit = found;
    }
    ASSERT_EQ(stems.size(), 2u);
    ASSERT_NE(house, nullptr);
    ASSERT_NE(exit, nullptr);
    EXPECT_EQ(house->GetCount(), 2);
    EXPECT_LE((exit->GetPosition() - goal).GetLength(), 1.5f) << "the exit is not at the farthest corner";

    // Each frame: the keys that point at the corner two steps down the field towards the target.
    const char* held[2] = {nullptr, nullptr};
    auto hold = [&](int axis, const char* key) {
        if (held[axis] == key)
            return;
        if (held[axis])
            test.Input(Key(Qel::ButtonReleased, held[axis]));
        if (key)
            test.Input(Key(Qel::ButtonPressed, key));
        held[axis] = key;
    };
    int frames = 0;
    // Swims to the target until done() says so; false after 90 s of game time.
    auto swimTo = [&](const Qel::Vector2& target, const auto& done) {
        const DistanceField field(grid, grid.NearestCorner(target.x, target.y));
        for (int limit = frames + 9000; frames < limit; ++frames) {
            if (done())
                return true;
            const Qel::Vector2 at = avatar->GetPosition();
            const Qel::IntVector2 corner = grid.NearestCorner(at.x, at.y);
            const Qel::Vector2 to =
                (field.Get(corner) <= 1 ? target : CornerPoint(grid, field.Ahead(corner))) - at;
            hold(0, to.x > 0.25f ? "RIGHT_ARROW" : to.x < -0.25f ? "LEFT_ARROW" : nullptr);
            hold(1, to.y > 0.25f ? "DOWN_ARROW" : to.y < -0.25f ? "UP_ARROW" : nullptr);
            test.Frame(10);
            // The walls hold: the avatar never ends a frame on a corner it cannot swim to.
            const Qel::Vector2 now = avatar->GetPosition();
            if (fromStart.Get(grid.NearestCorner(now.x, now.y)) == INT_MAX) {
                ADD_FAILURE() << "the avatar went through a wall at " << now.x << ", " << now.y << " after "
                              << frames << " frames";
                return false;
            }
        }
        return done();
    };
    auto where = [&] {
        return ::testing::Message() << " after " << frames / 100 << " s, the avatar at " << avatar->GetPosition().x
                                    << ", " << avatar->GetPosition().y;
    };

    for (Stem* stem : stems)
        ASSERT_TRUE(swimTo(stem->GetPosition(), [&] { return stem->IsInTrain() || stem->IsAttached(); }))
            << "the stem at " << stem->GetPosition().x << ", " << stem->GetPosition().y << " never joined" << where();
    ASSERT_TRUE(swimTo(house->GetPosition(), [&] { return house->IsFilled(); }))
        << "the house at " << house->GetPosition().x << ", " << house->GetPosition().y << " was not filled"
        << where();
    ASSERT_FALSE(level.IsFinished()) << "the level finished before the avatar reached the exit" << where();
    EXPECT_TRUE(swimTo(exit->GetPosition(), [&] { return level.IsFinished(); }))
        << "the level did not finish at the exit" << where();
    EXPECT_LE((avatar->GetPosition() - exit->GetPosition()).GetLength(), 2.0f) << where();
    hold(0, nullptr);
    hold(1, nullptr);
    UnloadTilesets();
}
