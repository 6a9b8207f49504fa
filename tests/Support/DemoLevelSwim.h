#pragma once
// Steers the avatar of a started demo level with the arrow keys along the shortest swims through
// its cave: after the stems, to the friends' house, to the exit. How a frame runs and how a key
// reaches the level is the caller's, so the same steering plays a level under the tests' harness
// and in the whole game.

#include "src/Game/Avatar.h"
#include "src/Game/Exit.h"
#include "src/Game/FriendsHouse.h"
#include "src/Game/Level.h"
#include "src/Game/Objects/Creatures/Stem.h"
#include "src/Common/TileGrid.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <deque>
#include <functional>
#include <optional>
#include <queue>
#include <utility>
#include <vector>

namespace GameTest {

// Swimming distances over the grid's open corners to the goal corner, INT_MAX where it cannot go.
// With tolls (one a corner, row by row), a step onto a corner costs 1 plus its toll: the field
// then leads round dear water where a way round is cheaper.
class DistanceField {
public:
    DistanceField(const TileGrid& grid, const Qel::IntVector2& goal, const std::vector<int>* tolls = nullptr)
        : m_width(grid.GetWidth() - 1), m_height(grid.GetHeight() - 1),
          m_distance(size_t(m_width) * size_t(m_height), INT_MAX)
    {
        if (!Inside(goal))
            return;
        At(goal) = 0;
        auto open = [&](const Qel::IntVector2& n) { return grid.GetCornerOrEmpty(n.x, n.y) == 0 && Inside(n); };
        if (!tolls) {
            std::deque<Qel::IntVector2> queue{goal};
            while (!queue.empty()) {
                const Qel::IntVector2 c = queue.front();
                queue.pop_front();
                for (const Qel::IntVector2& n : Neighbours(c))
                    if (open(n) && At(n) == INT_MAX) {
                        At(n) = At(c) + 1;
                        queue.push_back(n);
                    }
            }
            return;
        }
        using Entry = std::pair<int, size_t>;
        std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> queue;
        queue.push({0, Index(goal)});
        while (!queue.empty()) {
            const auto [distance, index] = queue.top();
            queue.pop();
            if (distance != m_distance[index])
                continue;
            const Qel::IntVector2 c(int(index % size_t(m_width)), int(index / size_t(m_width)));
            for (const Qel::IntVector2& n : Neighbours(c))
                if (open(n)) {
                    const int through = distance + 1 + (*tolls)[Index(n)];
                    if (through < At(n)) {
                        At(n) = through;
                        queue.push({through, Index(n)});
                    }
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
    // The corners of a shortest swim from the corner down the field to the goal, both included;
    // none when the corner cannot reach the goal.
    std::vector<Qel::IntVector2> WayFrom(Qel::IntVector2 c) const
    {
        std::vector<Qel::IntVector2> way;
        if (Get(c) == INT_MAX)
            return way;
        way.push_back(c);
        while (Get(c) > 0) {
            for (const Qel::IntVector2& n : Neighbours(c))
                if (Get(n) < Get(c)) {
                    c = n;
                    break;
                }
            way.push_back(c);
        }
        return way;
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
inline Qel::Vector2 CornerPoint(const TileGrid& grid, const Qel::IntVector2& c)
{
    return Qel::Vector2(float(grid.GetOffsetX() + c.x + 1), float(grid.GetOffsetY() + c.y + 1)) * grid.GetCellSize();
}

// The arrow keys held down, one for each axis (0 across, 1 up and down): holding another key of an
// axis lets go of the one held; nullptr lets go.
class HeldArrows {
public:
    void Hold(int axis, const char* key, const std::function<void(const char*, bool)>& press)
    {
        if (m_held[axis] == key)
            return;
        if (m_held[axis])
            press(m_held[axis], false);
        if (key)
            press(key, true);
        m_held[axis] = key;
    }

private:
    const char* m_held[2] = {nullptr, nullptr};
};

// The steering that swims the avatar of a started demo level along the shortest swims with the
// arrow keys, one 10 ms frame at a time. How a frame runs and how a key reaches the level is the
// caller's: frame(ms) runs one, key(name, down) presses or lets go of one.
class DemoLevelSwim {
public:
    DemoLevelSwim(Level& level, std::function<void(int)> frame, std::function<void(const char*, bool)> key)
        : m_frame(std::move(frame)), m_key(std::move(key))
    {
        Find(level);
        if (!avatar)
            return;
        start = avatar->GetPosition();
        m_fromStart.emplace(*grid, grid->NearestCorner(start.x, start.y));
        goal = CornerPoint(*grid, m_fromStart->Farthest());
    }
    // The avatar, the grid, the stems, the house and the exit of the level (again after the level
    // was replaced by a restored checkpoint of itself).
    void Find(Level& level)
    {
        avatar = level.GetAvatar();
        grid = level.GetMainGrid();
        stems.clear();
        house = nullptr;
        exit = nullptr;
        for (const auto& entry : level.GetObjects()) {
            if (auto* stem = Qel::DynamicCast<Stem>(entry.item))
                stems.push_back(stem);
            else if (auto* found = Qel::DynamicCast<FriendsHouse>(entry.item))
                house = found;
            else if (auto* found = Qel::DynamicCast<Exit>(entry.item))
                exit = found;
        }
    }
    // Lets go of the keys.
    void Release()
    {
        Hold(0, nullptr);
        Hold(1, nullptr);
    }
    DemoLevelSwim(const DemoLevelSwim&) = delete;
    DemoLevelSwim& operator=(const DemoLevelSwim&) = delete;

    // Swims to the target until done() says so; false after 90 s of game time. Each frame: the
    // keys that point at the corner two steps down the field towards the target; afterFrame, when
    // set, sees the frame's number once it ran.
    template <class Done>
    bool SwimTo(const Qel::Vector2& target, const Done& done)
    {
        const DistanceField field(*grid, grid->NearestCorner(target.x, target.y));
        for (int limit = frames + 9000; frames < limit; ++frames) {
            if (done())
                return true;
            const Qel::Vector2 at = avatar->GetPosition();
            const Qel::IntVector2 corner = grid->NearestCorner(at.x, at.y);
            const Qel::Vector2 to =
                (field.Get(corner) <= 1 ? target : CornerPoint(*grid, field.Ahead(corner))) - at;
            Hold(0, to.x > 0.25f ? "RIGHT_ARROW" : to.x < -0.25f ? "LEFT_ARROW" : nullptr);
            Hold(1, to.y > 0.25f ? "DOWN_ARROW" : to.y < -0.25f ? "UP_ARROW" : nullptr);
            m_frame(10);
            if (afterFrame)
                afterFrame(frames + 1);
            // The walls hold: the avatar never ends a frame in a cell none of whose corners it
            // can swim to. (Its nearest corner alone may be rock while it swims in the open half
            // of a sloped cell.)
            const Qel::Vector2 now = avatar->GetPosition();
            if (!InReachableCell(now)) {
                ADD_FAILURE() << "the avatar went through a wall at " << now.x << ", " << now.y << " after "
                              << frames << " frames";
                return false;
            }
        }
        return done();
    }
    // Whether a corner of the grid cell round the point is one the avatar could swim to from its
    // start.
    bool InReachableCell(const Qel::Vector2& p) const
    {
        const float size = grid->GetCellSize();
        const int x = int(std::floor(p.x / size)) - grid->GetOffsetX() - 1;
        const int y = int(std::floor(p.y / size)) - grid->GetOffsetY() - 1;
        for (const Qel::IntVector2& c :
             {Qel::IntVector2(x, y), Qel::IntVector2(x + 1, y), Qel::IntVector2(x, y + 1), Qel::IntVector2(x + 1, y + 1)})
            if (m_fromStart->Get(c) != INT_MAX)
                return true;
        return false;
    }
    // Swims to the exit until done() says so, by way of the open corner beside it that the way
    // from the avatar passes last: the exit may sit in a pocket behind a lip of rock, and a swim
    // aimed straight at it from farther off runs into the lip, where the exit's whirl holds the
    // avatar; from that corner the exit lies straight ahead.
    template <class Done>
    bool SwimToExit(const Done& done)
    {
        const Qel::Vector2 target = exit->GetPosition();
        const Qel::IntVector2 goal = grid->NearestCorner(target.x, target.y);
        const Qel::Vector2 at = avatar->GetPosition();
        const DistanceField fromAvatar(*grid, grid->NearestCorner(at.x, at.y));
        Qel::IntVector2 before = goal;
        for (const Qel::IntVector2& n : {Qel::IntVector2(goal.x + 1, goal.y), Qel::IntVector2(goal.x - 1, goal.y),
                                         Qel::IntVector2(goal.x, goal.y + 1), Qel::IntVector2(goal.x, goal.y - 1)})
            if (fromAvatar.Get(n) < fromAvatar.Get(before))
                before = n;
        const Qel::Vector2 via = CornerPoint(*grid, before);
        SwimTo(via, [&] { return done() || (avatar->GetPosition() - via).GetLength() < 0.3f; });
        return SwimTo(target, done);
    }
    // Swims after the stem until it joins the train, setting out again whenever it has drifted
    // more than a unit from where the swim was aimed.
    bool Catch(Stem* stem)
    {
        auto joined = [&] { return stem->IsInTrain() || stem->IsAttached(); };
        for (int limit = frames + 9000; frames < limit;) {
            const Qel::Vector2 aim = stem->GetPosition();
            if (SwimTo(aim, [&] { return joined() || (stem->GetPosition() - aim).GetLength() > 1.0f; }) && joined())
                return true;
        }
        return joined();
    }
    ::testing::Message Where() const
    {
        return ::testing::Message() << " after " << frames / 100 << " s, the avatar at " << avatar->GetPosition().x
                                    << ", " << avatar->GetPosition().y;
    }

    Avatar* avatar = nullptr;
    const TileGrid* grid = nullptr;
    Qel::Vector2 start;
    // The open corner point farthest from the start.
    Qel::Vector2 goal;
    std::vector<Stem*> stems;
    FriendsHouse* house = nullptr;
    Exit* exit = nullptr;
    int frames = 0;
    std::function<void(int)> afterFrame;

private:
    void Hold(int axis, const char* key) { m_arrows.Hold(axis, key, m_key); }

    std::function<void(int)> m_frame;
    std::function<void(const char*, bool)> m_key;
    std::optional<DistanceField> m_fromStart;
    HeldArrows m_arrows;
};

} // namespace GameTest
