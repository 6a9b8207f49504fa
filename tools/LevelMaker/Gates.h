#pragma once
// Where an area trigger stands so that every swim through the level meets it: across a passage
// the swim cannot go round, or, where the water has no such passage, a ring of boxes round a
// point at the same swimming distance from it all round (the ring's boxes share the trigger's
// name and name it as their target, so that the first of them the avatar meets switches the
// others off). Swims are measured over the open corners, diagonal steps included: the avatar
// passes between two corners of rock that touch at a corner only where the wall lets it, and
// the check takes the way as open there.

#include "Cave.h"

#include "QelEngine/Common/Vector2.h"

#include <functional>
#include <vector>

namespace LevelMaker {

// An area trigger's rectangle in world units: its centre and its width and height.
struct Box {
    Qel::Vector2 centre;
    Qel::Vector2 size;

    bool Contains(const Qel::Vector2& point) const;
    // The distance from the point to the nearest point of the box (0 inside it).
    float DistanceTo(const Qel::Vector2& point) const;
};

class Gates {
public:
    // A ring or a box across the way is this thick: more than a swim of the fastest avatar in a
    // long frame, so that no frame steps over it.
    static constexpr float kThickness = 1.2f;
    // The longest stretch of water a box across the way spans, rock to rock.
    static constexpr int kLongestAcross = 14;

    explicit Gates(const Cave& cave) : m_cave(cave) {}

    // Swim steps from the corner over the open corners outside the boxes, diagonals included; -1
    // where the swim cannot go (and at the corner itself when a box takes it).
    std::vector<int> Steps(const Point& from, const std::vector<Box>& closed = {}) const;
    // Whether the boxes stand across every swim from the corner to each of the others: none of
    // them is reached with the boxes' water taken out, none lies in a box, nor does the corner.
    bool Cuts(const std::vector<Box>& boxes, const Point& from, const std::vector<Point>& beyond) const;
    // The box across the water at the corner along a row (rowWise) or a column, reaching the rock
    // at both ends; none where the water there is wider than kLongestAcross.
    std::vector<Box> Across(const Point& at, bool rowWise) const;
    // The open corners the given swim steps from the centre, as boxes: runs of a row, runs of the
    // same columns in neighbouring rows joined.
    std::vector<Box> Ring(const Point& centre, int steps) const;

    // Whether boxes may stand where they are (all may, without such a rule).
    using Accept = std::function<bool(const std::vector<Box>&)>;
    // A box across the way (or, failing that, a ring round `from`) that every swim from `from` to
    // each of `beyond` crosses: across the way at `preferred`, else at the nearest corner of `way`
    // before it down to `first`, else at one after it up to `last`; else a ring round `from` as
    // many steps out as `way[preferred]` lies (`fewest` at least), or fewer, down to `fewest` (no
    // ring for 0). The corners of `before` stay on the side of `from`, and `accept` takes the
    // boxes. Empty when there is none.
    std::vector<Box> Gate(const std::vector<Point>& way, int preferred, int first, int last, const Point& from,
                          const std::vector<Point>& beyond, int fewest, const std::vector<Point>& before = {},
                          const Accept& accept = {}) const;
    // The open corners nearer to the point than the distance, through the rock as well: where
    // the avatar wakes a creature waiting there.
    std::vector<Point> Within(const Qel::Vector2& point, float distance) const;

private:
    bool Taken(int x, int y, const std::vector<Box>& boxes) const;

    const Cave& m_cave;
};

// The world point of a corner (corner (j, i) is the point (j + 1, i + 1)).
inline Qel::Vector2 WorldOf(const Point& corner)
{
    return Qel::Vector2(float(corner.x + 1), float(corner.y + 1));
}

} // namespace LevelMaker
