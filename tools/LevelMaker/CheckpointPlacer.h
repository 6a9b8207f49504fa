#pragma once
// Where a level saves its checkpoints on the way the goals lead along, besides the friends found,
// the full house and the first checkpoint before any enemy wakes: one before each pack of enemies,
// so that a death never takes the player back past the beginning of more than one pack. A pack is
// what the way wakes from one stretch of calm water, where it comes within the distance that wakes
// no enemy, to the next. Each checkpoint stands on the way as near before its pack as it may, and
// past the beginning of the pack before, unless the player has saved there already: across every
// swim on (to the house, or past it to the level's end), clear of where the enemies wait by the
// avatar's reach (CheckpointMoment.h), so that nothing bites as soon as it is restored; where the
// pack leaves no such place, the part of it the way crosses clear of them. Where the way has
// neither, the pack goes without.

#include "Cave.h"
#include "Gates.h"
#include "GoalPlacer.h"

#include <optional>
#include <string>
#include <vector>

class GameObject;

namespace LevelMaker {

// The way the goals lead along: its corners from the start by each goal in turn, the index at
// which it reaches the house, and the indices at which checkpoints are saved on it already (the
// friends found, the house, the triggers placed so far).
struct GoalWay {
    std::vector<Point> corners;
    int houseAt = 0;
    std::vector<int> saves;
};

class CheckpointPlacer {
public:
    // wakes: the distance within which the avatar wakes an enemy.
    CheckpointPlacer(const Plan& plan, const GoalWay& way, float wakes);

    // The triggers that save the checkpoints, named `name` followed by their number from `first`
    // on, clear of the dangers (ClearOf). end: the level's end past the house, where it has one.
    std::vector<GoalTrigger> Place(const std::vector<const GameObject*>& enemies,
                                   const std::vector<const GameObject*>& dangers, const Point& start, const Point& home,
                                   const std::optional<Point>& end, const std::string& name, int first) const;
    // The index of the first corner of the way inside the boxes; -1 when the way meets none.
    int FirstOnTheWay(const std::vector<Box>& boxes) const;
    // Where the way comes to each pack of the enemies: the index of its first corner within the
    // distance that wakes one of them after a stretch of calm water.
    std::vector<int> Packs(const std::vector<const GameObject*>& enemies) const;
    // Whether the boxes, where a trigger that saves may stand, keep every danger (an enemy, a prop
    // that strikes) out of the avatar's reach, as the stems and the house do (SavingPlaces.h).
    static bool ClearOf(const std::vector<Box>& boxes, const std::vector<const GameObject*>& dangers);

private:
    const Plan& m_plan;
    const GoalWay& m_way;
    const Gates m_gates;
    const float m_wakes;
};

} // namespace LevelMaker
