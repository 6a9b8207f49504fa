#pragma once
// The wandering route of a free creature: a Catmull-Rom spline through four points, P1 to P2 the
// segment being travelled. A new point is picked whenever a segment is used up, at random but
// never through a wall; near a roam attractor the points gather round it. A path towards a goal
// (the friends' house a friend swims into) picks no new points and ends there.
//
// A value record inside every creature, saved with it.

#include "QelEngine/Common/Vector2.h"

class Level;
class StateIo;

struct WanderPath {
    Qel::Vector2 p0, p1, p2, p3;
    float currentLength = 0.0f;
    float nextLength = 0.0f;
    // The creature takes the current position as its position.
    Qel::Vector2 position;
    Qel::Vector2 previousPosition;
    // Along the current segment.
    float travelled = 0.0f;
    // Direction of the last chosen segment, radians.
    float lastDirection = 0.0f;
    // Direction of the last step, degrees.
    float heading = 0.0f;
    bool goal = false;
    bool attractor = false;

    // A new path from the position in any direction.
    void StartAnywhere(const Qel::Vector2& from, Level& level, bool useAttractor);
    // A new path from the position that sets off along the heading (radians).
    void Start(const Qel::Vector2& from, float headingRadians, Level& level, bool useAttractor);
    // A new path from the position that ends at the goal.
    void StartTowards(const Qel::Vector2& from, const Qel::Vector2& goalPoint, Level& level);
    // Moves the distance along the path; position and heading are then the creature's.
    void Advance(float distance, Level& level);

    // P0-P1, P1-P2, P2-P3 in white.
    void DebugDraw() const;

    // The checkpoint fields, in both directions (StateIo.h).
    void Fields(StateIo& io);

    // The free grid vertex nearest to the point (a cell whose right-bottom corner is empty),
    // jittered by up to 0.3 cells; the point itself when the main grid has no free cell at all.
    static Qel::Vector2 NearestFreePosition(const Qel::Vector2& point, const Level& level);

private:
    // A point from the start, up to 5 tries; false when the last try was not free.
    bool PickPoint(const Qel::Vector2& from, float centre, float spread, Level& level, Qel::Vector2& point,
                   float& length, float& direction) const;
    // P2 and P3 from P1, first centred on the heading with the spread, then in any direction.
    void PickFirstSegments(float centre, float spread, Level& level);
};
