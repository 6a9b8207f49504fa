#pragma once
// What a level tells the player, in the order the player meets it: the goals its objects and its
// triggers show on the heads-up display (the "$GOAL_..." texts of the dictionary, the "[Type]"
// before one choosing its icon) and the objects the goal arrow and the map's goal marker then point
// at. A ring round the start: find the lost friends (the arrow on the first); each friend found
// points on to the next, the last home to the house; a ring round the house, where the friends are
// handed in: what the house needs; the full house points at the way out, and past its bubble wall
// at the exit (where no swim meets it before the wall opens, or waiting, disabled, for the full
// house to enable it). The first level teaches the boost on its way in and the ring with its first friend;
// the levels that first have enemies of a kind warn of them, and save a checkpoint, before any
// swim comes within the distance that wakes the first of them; before the first enemy of every
// level a checkpoint is saved, and before each further pack of enemies (CheckpointPlacer.h), and
// each friend found saves one too. Every
// trigger stands where every swim from the start to the house, and from the house to the level's
// end, meets it, so a player who swims another way is told the same and leaves none behind.

#include "Cave.h"
#include "ChainPlacer.h"
#include "Gates.h"

#include "QelEngine/Common/Vector2.h"

#include <string>
#include <vector>

class BubbleWall;
class GameObject;

namespace LevelMaker {

// An area trigger that shows a goal when the avatar swims into it: one box, or the boxes of a
// gate (Gates.h) that stand for one trigger, the first met switching the others off.
struct GoalTrigger {
    std::vector<Box> boxes;
    std::string name;
    std::string goal;
    std::string goalTarget;
    // Saves a checkpoint as it fires.
    bool save = false;
    // Waits disabled until something enables it (the full house, which names it).
    bool disabled = false;
};

// Names the stems, the house and the exit that goals point at, gives the stems, the house and the
// dark levels' light switch their goals, and returns the triggers that give the others, each
// where every swim through the level meets it (Gates.h). story: the level's position in the story
// from 0.
std::vector<GoalTrigger> PlaceGoals(const std::vector<GameObject*>& objects, const Plan& plan, const ChainPlacer& chain,
                                    int story);

// Whether the object is an enemy the avatar meets: a creature or a body that is no friend and no
// boss.
bool IsEnemy(const GameObject& object);

// The swims from the start while the bubble wall is shut (none for no wall), its box and the water
// a quarter unit round it as rock: their lengths, -1 where they cannot go, without slipping between
// two corners of rock that touch at a corner.
std::vector<int> ReachWhileShut(const Plan& plan, const BubbleWall* wall);

} // namespace LevelMaker
