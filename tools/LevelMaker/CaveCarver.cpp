#include "CaveCarver.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>

namespace LevelMaker {

namespace {

constexpr int Border = 2; // solid corners round the edge
constexpr int Margin = 4; // passages keep this far from the edge

} // namespace

const char* StyleName(CaveStyle style)
{
    switch (style) {
    case CaveStyle::Tunnel: return "tunnel";
    case CaveStyle::Chambers: return "chambers";
    case CaveStyle::Shafts: return "shafts";
    case CaveStyle::Maze: return "maze";
    }
    return "?";
}

Plan CaveCarver::Carve(int width, int height)
{
    Plan plan{Cave(width, height), {}, {}, {}};
    switch (m_style) {
    case CaveStyle::Tunnel: plan.start = Tunnel(plan.cave); break;
    case CaveStyle::Chambers: plan.start = Rooms(plan.cave, std::max(3, width / 12), std::max(2, height / 11), 3, 5, 1, 2); break;
    case CaveStyle::Shafts: plan.start = Rooms(plan.cave, std::max(3, width / 9), std::max(3, height / 8), 2, 3, 1, 1); break;
    case CaveStyle::Maze: plan.start = Rooms(plan.cave, std::max(4, width / 7), std::max(3, height / 7), 1, 2, 1, 0); break;
    }
    Finish(plan);
    return plan;
}

Point CaveCarver::Tunnel(Cave& cave)
{
    const int width = cave.Width(), height = cave.Height();
    // From the left end to the right end the tunnel follows a height that the noise picks,
    // climbing or sinking one corner at a time, now narrow, now wide.
    const Noise course(width, 1, 10, m_random);
    const int low = Margin, high = height - 1 - Margin;
    auto heightAt = [&](int x) { return low + int(course.At(x, 0) * (high - low) + 0.5); };
    Point p{Margin, heightAt(Margin)};
    const Point start = p;
    for (; p.x < width - Margin; ++p.x) {
        const int target = heightAt(p.x);
        do {
            cave.Open(p, 2 + (m_random.Unit() < 0.3 ? 1 : 0));
            p.y += target > p.y ? 1 : target < p.y ? -1 : 0;
        } while (p.y != target);
    }
    cave.Open(p, 2);

    // Chambers where the noise runs low; those the tunnel does not reach are filled later.
    const Noise coarse(width, height, 8, m_random);
    const Noise fine(width, height, 3, m_random);
    for (int y = Border; y < height - Border; ++y)
        for (int x = Border; x < width - Border; ++x)
            if (coarse.At(x, y) * 0.7 + fine.At(x, y) * 0.3 < 0.36)
                cave.Set(x, y, false);
    return start;
}

// Rooms on a jittered lattice of columns x rows, joined by passages along a random spanning tree
// (so there are dead ends) and a few extra links (so there are loops). The shafts style joins
// the rooms of a column first, the others any neighbours. Returns the start: the first room.
Point CaveCarver::Rooms(Cave& cave, int columns, int rows, int minRadius, int maxRadius, int passage, int extraLinks)
{
    const int width = cave.Width(), height = cave.Height();
    const double cellW = double(width - 2 * Margin) / columns, cellH = double(height - 2 * Margin) / rows;
    struct Room {
        Point centre;
        int radius;
    };
    std::vector<Room> rooms;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const double jitterX = m_random.Between(0.25, 0.75), jitterY = m_random.Between(0.25, 0.75);
            rooms.push_back({{Margin + int((c + jitterX) * cellW), Margin + int((r + jitterY) * cellH)},
                             minRadius + m_random.Below(maxRadius - minRadius + 1)});
        }
    auto index = [&](int c, int r) { return r * columns + c; };

    // The spanning tree: a walk that goes on from a random visited room to an unvisited neighbour.
    std::vector<bool> joined(rooms.size(), false);
    std::vector<int> frontier{0};
    joined[0] = true;
    auto link = [&](int a, int b) { Passage(cave, rooms[size_t(a)].centre, rooms[size_t(b)].centre, passage); };
    while (!frontier.empty()) {
        const size_t pick = size_t(m_random.Below(int(frontier.size())));
        const int at = frontier[pick];
        const int c = at % columns, r = at / columns;
        std::vector<int> next;
        const int steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        for (const auto& step : steps) {
            const int nc = c + step[0], nr = r + step[1];
            if (nc < 0 || nr < 0 || nc >= columns || nr >= rows || joined[size_t(index(nc, nr))])
                continue;
            next.push_back(index(nc, nr));
            // Shafts: up and down first.
            if (m_style == CaveStyle::Shafts && step[1] != 0)
                next.push_back(index(nc, nr));
        }
        if (next.empty()) {
            frontier.erase(frontier.begin() + long(pick));
            continue;
        }
        const int to = next[size_t(m_random.Below(int(next.size())))];
        joined[size_t(to)] = true;
        link(at, to);
        frontier.push_back(to);
    }
    for (int n = 0; n < extraLinks; ++n) {
        const int a = m_random.Below(int(rooms.size()));
        const int c = a % columns, r = a / columns;
        const int b = c + 1 < columns ? index(c + 1, r) : r + 1 < rows ? index(c, r + 1) : index(c - 1, r);
        link(a, b);
    }
    for (const Room& room : rooms)
        cave.Open(room.centre, room.radius);
    // Shafts: each column is a tall shaft from its top room to its bottom room.
    if (m_style == CaveStyle::Shafts)
        for (int c = 0; c < columns; c += 2)
            Passage(cave, rooms[size_t(index(c, 0))].centre, rooms[size_t(index(c, rows - 1))].centre, 2);
    // Chambers: rough walls from the noise round every room.
    if (m_style == CaveStyle::Chambers) {
        const Noise rough(width, height, 3, m_random);
        for (const Room& room : rooms) {
            const int reach = room.radius + 2;
            for (int y = room.centre.y - reach; y <= room.centre.y + reach; ++y)
                for (int x = room.centre.x - reach; x <= room.centre.x + reach; ++x) {
                    const int dx = x - room.centre.x, dy = y - room.centre.y;
                    if (dx * dx + dy * dy <= reach * reach && rough.At(std::max(x, 0), std::max(y, 0)) < 0.45)
                        cave.Set(x, y, false);
                }
        }
    }
    return rooms.front().centre;
}

void CaveCarver::Passage(Cave& cave, Point from, const Point& to, int radius)
{
    // Straight along the longer axis, with a sideways step now and then.
    while (from.x != to.x || from.y != to.y) {
        cave.Open(from, radius);
        const int dx = to.x - from.x, dy = to.y - from.y;
        const bool alongX = std::abs(dx) > std::abs(dy) ? m_random.Unit() < 0.8 : m_random.Unit() < 0.2;
        if ((alongX && dx != 0) || dy == 0)
            from.x += dx > 0 ? 1 : -1;
        else
            from.y += dy > 0 ? 1 : -1;
    }
    cave.Open(from, radius);
}

void CaveCarver::Finish(Plan& plan)
{
    Cave& cave = plan.cave;
    const int width = cave.Width(), height = cave.Height();
    // The border is always wall.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (x < Border || y < Border || x >= width - Border || y >= height - Border)
                cave.Set(x, y, true);

    // Pockets the avatar cannot reach are filled; the exit goes where the swim is longest.
    const std::vector<int> distance = cave.Distances(plan.start);
    int farthest = 0;
    plan.exit = plan.start;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int d = distance[cave.Index(x, y)];
            if (d < 0)
                cave.Set(x, y, true);
            else if (d > farthest) {
                farthest = d;
                plan.exit = {x, y};
            }
        }
    // Back from the exit, always to a corner one step nearer the start.
    for (Point q = plan.exit;;) {
        plan.path.insert(plan.path.begin(), q);
        const int d = distance[cave.Index(q.x, q.y)];
        if (d == 0)
            break;
        const Point next[] = {{q.x + 1, q.y}, {q.x - 1, q.y}, {q.x, q.y + 1}, {q.x, q.y - 1}};
        for (const Point& n : next)
            if (cave.Inside(n.x, n.y) && distance[cave.Index(n.x, n.y)] == d - 1) {
                q = n;
                break;
            }
    }
}

Plan CaveCarver::Framed(const Plan& plan, int padX, int padY)
{
    const Cave& inner = plan.cave;
    Plan framed{Cave(inner.Width() + 2 * padX, inner.Height() + 2 * padY), {}, {}, {}};
    for (int y = 0; y < inner.Height(); ++y)
        for (int x = 0; x < inner.Width(); ++x)
            framed.cave.Set(x + padX, y + padY, inner.Solid(x, y));
    auto shift = [&](const Point& p) { return Point{p.x + padX, p.y + padY}; };
    framed.start = shift(plan.start);
    framed.exit = shift(plan.exit);
    for (const Point& p : plan.path)
        framed.path.push_back(shift(p));
    return framed;
}

} // namespace LevelMaker
