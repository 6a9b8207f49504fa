/*
 * Settles starting positions one body at a time: a settled body is never moved again, and each
 * later one stays or is shifted in place to a corner found by a breadth-first swim through the
 * cave. Space sets the order and the reach, Nearest searches, and Clear judges each candidate
 * corner. Obstacles and keep-outs must be added before Space runs, as it reads them as they stand.
 */
#include "BodySpacer.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <optional>

namespace LevelMaker {

// The distance is between centres: radii of 0.5 and 0.8 need at least 0.5 + 0.8 + 1.0 + 0.05 =
// 2.35 units.
bool TooClose(const Body& a, const Body& b)
{
    const float distance = std::hypot(a.x - b.x, a.y - b.y);
    // A little more than the rule, so that positions read back from a file keep it.
    return distance - a.radius - b.radius < 2.0f * std::min(a.radius, b.radius) + 0.05f;
}

bool BodySpacer::InKeepOut(const Body& body) const
{
    return body.keepOut > 0.0f && std::any_of(m_keepOuts.begin(), m_keepOuts.end(), [&](const Body& place) {
               return std::hypot(body.x - place.x, body.y - place.y) < body.keepOut;
           });
}

bool BodySpacer::Clear(const Body& body, const std::vector<const Body*>& kept) const
{
    return std::none_of(kept.begin(), kept.end(), [&](const Body* other) { return TooClose(body, *other); }) &&
           std::none_of(m_obstacles.begin(), m_obstacles.end(),
                        [&](const Body& obstacle) { return TooClose(body, obstacle); }) &&
           !InKeepOut(body);
}

bool BodySpacer::OpenRound(int x, int y) const
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (m_cave.Solid(x + dx, y + dy))
                return false;
    return true;
}

std::vector<bool> BodySpacer::Space(std::vector<Body>& bodies, const Prefer& prefer) const
{
    std::vector<bool> keeps(bodies.size(), true);
    // Points into bodies, so that vector must not be resized meanwhile. Fixed bodies go in first,
    // so a movable one gives way even to a fixed one later in the list.
    std::vector<const Body*> kept;
    for (const Body& body : bodies)
        if (body.fixed)
            kept.push_back(&body);
    // The enemies that start in a keep-out last, each to the room the others leave: the others
    // are spaced as they would be without them.
    std::vector<size_t> order;
    for (const bool outOfKeepOuts : {true, false})
        for (size_t n = 0; n < bodies.size(); ++n)
            if (!bodies[n].fixed && InKeepOut(bodies[n]) != outOfKeepOuts)
                order.push_back(n);
    for (const size_t n : order) {
        Body& body = bodies[n];
        const bool inKeepOut = InKeepOut(body);
        // Obstacles are not tested here: they only limit where a moved body may go.
        if (!inKeepOut &&
            std::none_of(kept.begin(), kept.end(), [&](const Body* other) { return TooClose(body, *other); })) {
            kept.push_back(&body);
            continue;
        }
        // Out of a keep-out (where it would rather go first), or where the keep-outs took the room
        // near it, it looks farther.
        bool crowdedOut = false;
        std::optional<Body> moved;
        if (inKeepOut && prefer)
            moved = Nearest(body, kept, kKeepOutReach, crowdedOut, [&](const Body& at) { return prefer(n, at); });
        if (!moved)
            moved = Nearest(body, kept, inKeepOut ? kKeepOutReach : kReach, crowdedOut, {});
        if (!moved && crowdedOut)
            moved = Nearest(body, kept, kKeepOutReach, crowdedOut, {});
        if (moved) {
            body = *moved;
            kept.push_back(&body);
        } else {
            // Left out of kept, so it holds no room against later bodies.
            keeps[n] = false;
        }
    }
    return keeps;
}

std::optional<Body> BodySpacer::Nearest(const Body& body, const std::vector<const Body*>& kept, int reach,
                                        bool& crowdedOut, const std::function<bool(const Body&)>& accept) const
{
    // Breadth first from the body's own corner.
    const Point from{int(std::lround(body.x)) - 1, int(std::lround(body.y)) - 1};
    std::vector<int> distance(size_t(m_cave.Width()) * size_t(m_cave.Height()), -1);
    std::deque<Point> queue;
    // A body whose own corner is solid starts no search, and so loses its place.
    if (!m_cave.Solid(from.x, from.y)) {
        distance[m_cave.Index(from.x, from.y)] = 0;
        queue.push_back(from);
    }
    while (!queue.empty()) {
        const Point p = queue.front();
        queue.pop_front();
        Body moved = body;
        moved.x = float(p.x + 1);
        moved.y = float(p.y + 1);
        // Corners come in order of swimming distance, so the first to pass is the nearest. The
        // body's own corner is tried first: x = 7.4 gives corner 6, which stands at 7.0.
        if (OpenRound(p.x, p.y) && Clear(moved, kept) && (!accept || accept(moved)))
            return moved;
        if (OpenRound(p.x, p.y) && InKeepOut(moved)) {
            // Without its keep-out the body is tested against bodies and obstacles only, so
            // passing now means the keep-out alone ruled this corner out.
            moved.keepOut = 0.0f;
            crowdedOut = crowdedOut || Clear(moved, kept);
        }
        // Corners exactly reach steps away are still tried, but not swum beyond.
        if (distance[m_cave.Index(p.x, p.y)] >= reach)
            continue;
        const Point next[] = {{p.x + 1, p.y}, {p.x - 1, p.y}, {p.x, p.y + 1}, {p.x, p.y - 1}};
        for (const Point& q : next) {
            if (m_cave.Solid(q.x, q.y) || distance[m_cave.Index(q.x, q.y)] >= 0)
                continue;
            distance[m_cave.Index(q.x, q.y)] = distance[m_cave.Index(p.x, p.y)] + 1;
            queue.push_back(q);
        }
    }
    return std::nullopt;
}

} // namespace LevelMaker
