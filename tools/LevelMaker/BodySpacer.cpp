#include "BodySpacer.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace LevelMaker {

bool TooClose(const Body& a, const Body& b)
{
    const float distance = std::hypot(a.x - b.x, a.y - b.y);
    // A little more than the rule, so that positions read back from a file keep it.
    return distance - a.radius - b.radius < 2.0f * std::min(a.radius, b.radius) + 0.05f;
}

bool BodySpacer::Clear(const Body& body, const std::vector<const Body*>& kept) const
{
    return std::none_of(kept.begin(), kept.end(), [&](const Body* other) { return TooClose(body, *other); }) &&
           std::none_of(m_obstacles.begin(), m_obstacles.end(),
                        [&](const Body& obstacle) { return TooClose(body, obstacle); });
}

bool BodySpacer::OpenRound(int x, int y) const
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (m_cave.Solid(x + dx, y + dy))
                return false;
    return true;
}

std::vector<bool> BodySpacer::Space(std::vector<Body>& bodies) const
{
    std::vector<bool> keeps(bodies.size(), true);
    std::vector<const Body*> kept;
    for (const Body& body : bodies)
        if (body.fixed)
            kept.push_back(&body);
    for (size_t n = 0; n < bodies.size(); ++n) {
        Body& body = bodies[n];
        if (body.fixed)
            continue;
        if (std::none_of(kept.begin(), kept.end(), [&](const Body* other) { return TooClose(body, *other); })) {
            kept.push_back(&body);
            continue;
        }
        // The nearest corner by swimming, breadth first from the body's own.
        const Point from{int(std::lround(body.x)) - 1, int(std::lround(body.y)) - 1};
        std::vector<int> distance(size_t(m_cave.Width()) * size_t(m_cave.Height()), -1);
        std::deque<Point> queue;
        if (!m_cave.Solid(from.x, from.y)) {
            distance[m_cave.Index(from.x, from.y)] = 0;
            queue.push_back(from);
        }
        bool placed = false;
        while (!queue.empty() && !placed) {
            const Point p = queue.front();
            queue.pop_front();
            Body moved = body;
            moved.x = float(p.x + 1);
            moved.y = float(p.y + 1);
            if (OpenRound(p.x, p.y) && Clear(moved, kept)) {
                body = moved;
                placed = true;
                break;
            }
            if (distance[m_cave.Index(p.x, p.y)] >= kReach)
                continue;
            const Point next[] = {{p.x + 1, p.y}, {p.x - 1, p.y}, {p.x, p.y + 1}, {p.x, p.y - 1}};
            for (const Point& q : next) {
                if (m_cave.Solid(q.x, q.y) || distance[m_cave.Index(q.x, q.y)] >= 0)
                    continue;
                distance[m_cave.Index(q.x, q.y)] = distance[m_cave.Index(p.x, p.y)] + 1;
                queue.push_back(q);
            }
        }
        if (placed)
            kept.push_back(&body);
        else
            keeps[n] = false;
    }
    return keeps;
}

} // namespace LevelMaker
