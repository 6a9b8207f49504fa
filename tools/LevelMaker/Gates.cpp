/*
 * Finds boxes that the swims from one corner to others cannot avoid, by flooding the cave's grid
 * of corners. Across and Ring only propose boxes; Cuts proves them by flooding again with the
 * corners inside them closed. Gate joins the two, trying passages along a way first and rings
 * round the start of the swim after. No flood is kept between calls, so every test pays for its
 * own. The cave is held by reference and has to outlive the object.
 */
#include "Gates.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>

namespace LevelMaker {

bool Box::Contains(const Qel::Vector2& point) const
{
    // The edges count as inside, so a corner exactly on one is closed to the swim.
    const Qel::Vector2 half = size * 0.5f;
    return point.x >= centre.x - half.x && point.x <= centre.x + half.x && point.y >= centre.y - half.y &&
           point.y <= centre.y + half.y;
}

float Box::DistanceTo(const Qel::Vector2& point) const
{
    const Qel::Vector2 half = size * 0.5f;
    // An axis on which the point lies within the box's span adds nothing. For a 2 by 2 box at the
    // origin, the point (4, 5) is 3 and 4 outside, so 5 away.
    const float dx = std::max(std::fabs(point.x - centre.x) - half.x, 0.0f);
    const float dy = std::max(std::fabs(point.y - centre.y) - half.y, 0.0f);
    return std::sqrt(dx * dx + dy * dy);
}

bool Gates::Taken(int x, int y, const std::vector<Box>& boxes) const
{
    const Qel::Vector2 at = WorldOf({x, y});
    return std::any_of(boxes.begin(), boxes.end(), [&](const Box& box) { return box.Contains(at); });
}

std::vector<int> Gates::Steps(const Point& from, const std::vector<Box>& closed) const
{
    // Here -1 means not reached yet, and whatever the flood never reaches keeps it.
    std::vector<int> steps(size_t(m_cave.Width()) * size_t(m_cave.Height()), -1);
    if (m_cave.Solid(from.x, from.y) || Taken(from.x, from.y, closed))
        return steps;
    // First in, first out gives the fewest steps. A diagonal costs the same as a straight step, so
    // in open water a corner 3 across and 2 down is 3 steps away.
    std::deque<Point> queue{from};
    steps[m_cave.Index(from.x, from.y)] = 0;
    while (!queue.empty()) {
        const Point p = queue.front();
        queue.pop_front();
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const Point n{p.x + dx, p.y + dy};
                // Solid is asked before Index: the flood has no bounds check of its own and relies
                // on everything outside the grid being solid.
                if (m_cave.Solid(n.x, n.y) || steps[m_cave.Index(n.x, n.y)] >= 0 || Taken(n.x, n.y, closed))
                    continue;
                steps[m_cave.Index(n.x, n.y)] = steps[m_cave.Index(p.x, p.y)] + 1;
                queue.push_back(n);
            }
    }
    return steps;
}

bool Gates::Cuts(const std::vector<Box>& boxes, const Point& from, const std::vector<Point>& beyond) const
{
    // A start inside the boxes would leave the flood empty, and everything beyond would wrongly
    // seem cut off.
    if (boxes.empty() || Taken(from.x, from.y, boxes))
        return false;
    const std::vector<int> steps = Steps(from, boxes);
    return std::none_of(beyond.begin(), beyond.end(), [&](const Point& p) {
        return Taken(p.x, p.y, boxes) || (m_cave.Inside(p.x, p.y) && steps[m_cave.Index(p.x, p.y)] >= 0);
    });
}

std::vector<Box> Gates::Across(const Point& at, bool rowWise) const
{
    if (m_cave.Solid(at.x, at.y))
        return {};
    // The unit step along the line searched; the loops below end only at rock, so the grid's
    // outside must count as solid here too.
    const int dx = rowWise ? 1 : 0, dy = rowWise ? 0 : 1;
    int low = 0, high = 0;
    while (!m_cave.Solid(at.x - dx * (low + 1), at.y - dy * (low + 1)))
        ++low;
    while (!m_cave.Solid(at.x + dx * (high + 1), at.y + dy * (high + 1)))
        ++high;
    if (low + high + 1 > kLongestAcross)
        return {};
    // From the rock before the first open corner to the rock after the last: the wall's edge
    // lies between them, wherever its lumps put it.
    const Qel::Vector2 first = WorldOf({at.x - dx * (low + 1), at.y - dy * (low + 1)});
    const Qel::Vector2 last = WorldOf({at.x + dx * (high + 1), at.y + dy * (high + 1)});
    // With 2 open corners on the low side and 3 on the high side, the rock lies at -3 and +4: the
    // centre is half a corner off and the length is 7. Half the thickness is 0.6, so the box
    // closes its own line of corners and not the neighbouring ones, and no diagonal step can jump
    // it.
    const Qel::Vector2 centre = (first + last) * 0.5f;
    const float length = float(low + high + 2);
    return {Box{centre, rowWise ? Qel::Vector2(length, kThickness) : Qel::Vector2(kThickness, length)}};
}

std::vector<Box> Gates::Ring(const Point& centre, int steps) const
{
    const std::vector<int> from = Steps(centre);
    struct Run {
        int x0, x1, y0, y1;
    };
    std::vector<Run> runs;
    for (int y = 0; y < m_cave.Height(); ++y) {
        for (int x = 0; x < m_cave.Width(); ++x) {
            if (from[m_cave.Index(x, y)] != steps)
                continue;
            int end = x;
            while (end + 1 < m_cave.Width() && from[m_cave.Index(end + 1, y)] == steps)
                ++end;
            // The same columns in the row above make one box with this run.
            auto above = std::find_if(runs.begin(), runs.end(),
                                      [&](const Run& r) { return r.y1 == y - 1 && r.x0 == x && r.x1 == end; });
            if (above != runs.end())
                above->y1 = y;
            else
                runs.push_back({x, end, y, y});
            // The scan goes on after the run, so no corner is put in two runs.
            x = end;
        }
    }
    std::vector<Box> boxes;
    // Each box reaches 0.6 past its outermost corners: a run of 3 in one row becomes 3.2 by 1.2.
    // Boxes of neighbouring corners overlap, diagonal ones too, while the next corner, 1 away,
    // stays outside.
    const float margin = kThickness - 1.0f;
    for (const Run& run : runs) {
        const Qel::Vector2 low = WorldOf({run.x0, run.y0}), high = WorldOf({run.x1, run.y1});
        boxes.push_back({(low + high) * 0.5f, high - low + Qel::Vector2(1.0f + margin, 1.0f + margin)});
    }
    return boxes;
}

std::vector<Point> Gates::Within(const Qel::Vector2& point, float distance) const
{
    std::vector<Point> near;
    // The extra corner makes up for rounding the point to the grid, which can shift it by half a
    // corner.
    const int reach = int(std::ceil(distance)) + 1;
    const int x0 = int(std::lround(point.x)) - 1, y0 = int(std::lround(point.y)) - 1;
    for (int y = y0 - reach; y <= y0 + reach; ++y)
        for (int x = x0 - reach; x <= x0 + reach; ++x)
            if (!m_cave.Solid(x, y) && (WorldOf({x, y}) - point).GetLength() < distance)
                near.push_back({x, y});
    return near;
}

std::vector<Box> Gates::Gate(const std::vector<Point>& way, int preferred, int first, int last, const Point& from,
                             const std::vector<Point>& beyond, int fewest, const std::vector<Point>& before,
                             const Accept& accept) const
{
    // A corner of `before` that lies inside a box fails as well, since the flood never enters it.
    const auto fits = [&](const std::vector<Box>& boxes) {
        const std::vector<int> steps = Steps(from, boxes);
        return std::all_of(before.begin(), before.end(), [&](const Point& p) {
            return m_cave.Inside(p.x, p.y) && steps[m_cave.Index(p.x, p.y)] >= 0;
        }) && (!accept || accept(boxes));
    };
    const int length = int(way.size());
    if (length == 0)
        return {};
    first = std::clamp(first, 0, length - 1);
    last = std::clamp(last, 0, length - 1);
    // Has to come before the next clamp, which needs its bounds in order. It also rules out the
    // ring: with first 5 and last 3 nothing is tried.
    if (first > last)
        return {};
    preferred = std::clamp(preferred, first, last);
    const auto across = [&](int i) -> std::vector<Box> {
        for (const bool rowWise : {false, true}) {
            std::vector<Box> box = Across(way[size_t(i)], rowWise);
            // Across may give no box; Cuts refuses an empty list, so that needs no check here.
            if (Cuts(box, from, beyond) && fits(box))
                return box;
        }
        return {};
    };
    for (int i = preferred; i >= first; --i)
        if (std::vector<Box> box = across(i); !box.empty())
            return box;
    for (int i = preferred + 1; i <= last; ++i)
        if (std::vector<Box> box = across(i); !box.empty())
            return box;
    if (fewest <= 0)
        return {};
    const std::vector<int> steps = Steps(from);
    const Point& at = way[size_t(preferred)];
    // A preferred corner that cannot be reached has -1 steps, and the search then starts at
    // `fewest`. One 9 steps out with `fewest` 5 tries rings 9 down to 5.
    for (int ring = std::max(steps[m_cave.Index(at.x, at.y)], fewest); ring >= fewest; --ring) {
        std::vector<Box> boxes = Ring(from, ring);
        if (Cuts(boxes, from, beyond) && fits(boxes))
            return boxes;
    }
    return {};
}

} // namespace LevelMaker
