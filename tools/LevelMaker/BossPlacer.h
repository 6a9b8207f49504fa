#pragma once
// Where the story's bosses wait in their levels and what comes with each, so that its fight can be
// played as it is meant to be: the seahorse near the end of the tenth level; the bad scout teasing
// half-way through three levels and joining past the house in its final one; and past the friends'
// house, where the avatar comes with the friends the house leaves it, the swimmer's race (started
// by the house filling, run back along the way on a racing line kept clear), the turtle squad, the
// fighter, the freezer and the sonar each in a room of its own, and the urchin in its arena, with
// the level's end closed until it dies. The stealth hides at six places along the way. A boss
// level holds more stems than its house takes: the ring or the train its fight needs, and some to
// lose. Where the boss's own end closes the level, there is no exit to swim past it to.

#include "Cave.h"
#include "ChainPlacer.h"
#include "GoalPlacer.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class GameObject;

namespace LevelMaker {

// An object of a boss's level: its class and corner, and what it is given once made.
struct BossPiece {
    const char* className;
    Point cell;
    std::string name;
    std::string target;
    // The next vertex of a path (the swimmer's first vertex, for the swimmer).
    std::string next;
    // The side of an area trigger.
    float size = 3.0f;
    // The goal an area trigger shows; none unless given.
    std::string goal = std::string();
};

class BossPlacer {
public:
    // A new game object of the class at the corner; null when the game has no such class.
    using Maker = std::function<std::unique_ptr<GameObject>(const std::string& className, const Point& cell)>;

    // The boss of the story's level, if any. Cuts the room of its fight into the cave: to be made
    // before anything is placed.
    BossPlacer(int story, Plan& plan);

    // Whether the level is the one where a boss of the story is met (not a level the scout only
    // teases in).
    bool IsBossLevel() const { return IsBossLevel(m_story); }
    static bool IsBossLevel(int story);
    // The stems the level holds beyond those its house takes.
    int ExtraStems() const { return ExtraStems(m_story, m_plan); }
    static int ExtraStems(int story, const Plan& plan);
    // Whether the boss's places open the water round the way so wide that no reef would close it
    // afterwards: the bubble wall's doorway is then cut before them.
    static bool OpensWaterRoundTheWay(int story);
    // Whether the level ends at an exit: not where the boss ends it.
    bool HasExit() const;
    // Whether the level ends at the corner farthest from its start: at its exit, or where the
    // urchin's death opens the way.
    bool EndsAtTheFarCorner() const;
    // Whether a bubble wall may close the way past the house: it cuts the exit off, and where the
    // boss ends the level there is none (nor a reef across its fight).
    bool AllowsBubbleWall() const;
    // Whether the boss's fight or joining follows the full house: the house points the way on to
    // the boss, or the boss's joining ends the level.
    bool FollowsTheHouse() const;

    // The boss and its triggers, paths or hiding places, in placement order.
    std::vector<BossPiece> Pieces(const ChainPlacer& chain) const;
    // Gives the made pieces (the objects of the pieces' classes at their corners, in order) their
    // names, targets, links, sizes and goals, and the house what the boss asks of it: the way the
    // boss is beaten is its goal once full, shown again when the avatar comes back to the
    // checkpoint it saves after losing the fight.
    void Dress(std::vector<std::unique_ptr<GameObject>>& objects, const std::vector<BossPiece>& pieces) const;
    // The urchin's arena: the urchin, its three triggers (the first where the swim from the house
    // enters the arena, each pointing the way to the next), the four stems its first hits bring
    // out, and the level's end, closed until it dies; the house points the way to the arena.
    void AddArena(std::vector<std::unique_ptr<GameObject>>& objects, const ChainPlacer& chain, const Maker& make) const;
    // Once everything else is placed: the house's water (where the checkpoint the fight goes on
    // from is saved), the racing line, the fight's room and the arena cleared of what would end
    // the race or crowd the fight, and no friend thief looping through the fight or the house.
    void Finish(std::vector<std::unique_ptr<GameObject>>& objects, const ChainPlacer& chain) const;
    // The triggers that tell how the boss is beaten where its fight starts and no trigger of the
    // boss's own starts it: over the freezer's and the sonar's rooms, at the stealth's first
    // hiding place and on the way to the seahorse.
    std::vector<GoalTrigger> FightGoals(const ChainPlacer& chain) const;

private:
    bool Is(int story) const { return m_story == story; }
    // The racing line: the shortest swim from the house to the water farthest from it.
    std::vector<Point> RacingLine(const ChainPlacer& chain) const;
    // The index on the swim of the way into the boss's room, at its edge.
    size_t Door(const ChainPlacer& chain) const;

    int m_story;
    const Plan& m_plan;
    // Where the boss waits (its index on the swim), and the radius of its room (0: none carved).
    Point m_cell{0, 0};
    size_t m_index = 0;
    int m_room = 0;
    bool m_placed = false;
};

} // namespace LevelMaker
