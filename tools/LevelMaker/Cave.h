#pragma once
// The solid or open corners of a level being made, and the swimming distances over them.

#include <cstddef>
#include <deque>
#include <vector>

namespace LevelMaker {

struct Point {
    int x, y;
};

// The solid or open corners of a level: the grid's corner entries 0..Width-2 by 0..Height-2.
class Cave {
public:
    Cave(int width, int height) : m_width(width), m_height(height), m_solid(std::size_t(width) * std::size_t(height), true) {}

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < m_width && y < m_height; }
    bool Solid(int x, int y) const { return !Inside(x, y) || m_solid[Index(x, y)]; }
    void Set(int x, int y, bool solid)
    {
        if (Inside(x, y))
            m_solid[Index(x, y)] = solid;
    }
    void Open(const Point& centre, int radius)
    {
        for (int y = centre.y - radius; y <= centre.y + radius; ++y)
            for (int x = centre.x - radius; x <= centre.x + radius; ++x)
                if ((x - centre.x) * (x - centre.x) + (y - centre.y) * (y - centre.y) <= radius * radius + 1)
                    Set(x, y, false);
    }
    // Swimming distances from the point over open corners (4-neighbours); -1 where it cannot go.
    std::vector<int> Distances(const Point& from) const
    {
        std::vector<int> distance(m_solid.size(), -1);
        std::deque<Point> queue{from};
        distance[Index(from.x, from.y)] = 0;
        while (!queue.empty()) {
            const Point p = queue.front();
            queue.pop_front();
            const Point next[] = {{p.x + 1, p.y}, {p.x - 1, p.y}, {p.x, p.y + 1}, {p.x, p.y - 1}};
            for (const Point& n : next) {
                if (Solid(n.x, n.y) || distance[Index(n.x, n.y)] >= 0)
                    continue;
                distance[Index(n.x, n.y)] = distance[Index(p.x, p.y)] + 1;
                queue.push_back(n);
            }
        }
        return distance;
    }
    // A shortest swim from one open corner to another, both included, taken back down the
    // distances from the first; just the first when the second cannot be reached.
    std::vector<Point> Way(const Point& from, const Point& to) const { return Way(Distances(from), to); }
    // The same down distances already measured from the first corner.
    std::vector<Point> Way(const std::vector<int>& fromFirst, const Point& to) const
    {
        if (Solid(to.x, to.y) || fromFirst[Index(to.x, to.y)] < 0)
            return {};
        std::vector<Point> way{to};
        for (Point p = to; fromFirst[Index(p.x, p.y)] > 0;) {
            const Point next[] = {{p.x + 1, p.y}, {p.x - 1, p.y}, {p.x, p.y + 1}, {p.x, p.y - 1}};
            for (const Point& n : next)
                if (!Solid(n.x, n.y) && fromFirst[Index(n.x, n.y)] == fromFirst[Index(p.x, p.y)] - 1) {
                    p = n;
                    break;
                }
            way.push_back(p);
        }
        return {way.rbegin(), way.rend()};
    }
    std::size_t Index(int x, int y) const { return std::size_t(y) * std::size_t(m_width) + std::size_t(x); }

private:
    int m_width;
    int m_height;
    std::vector<bool> m_solid;
};

// A level's cave with its start, its exit and the shortest swim between them.
struct Plan {
    Cave cave;
    Point start;
    Point exit;
    std::vector<Point> path; // the shortest swim from the start to the exit, both included
};

} // namespace LevelMaker
