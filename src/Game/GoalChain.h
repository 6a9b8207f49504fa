#pragma once
// The goals a level's objects show lead on from one to the next: a trigger points at the first lost
// friend, each friend at the next, the last at the house, the full house at the way out. The goal
// the level shows is the first of them still to do. A goal met ahead of its turn (a friend found
// before the one the arrow points at) leaves the goal on the first still to do, and tells nothing
// (a trigger met so, which tells once, still tells its text);
// one whose object is done already (a friend in the train, a taken coin, a full house, an exit
// reached) is passed, to the next one its object points at, with that object's text: so the goal
// never points at what is done and never goes back to a goal before it. A completed goal of the
// progress chain (a full house) closes what came before it: a goal met before it, a friend left
// over once the house is full, changes neither the text nor the arrow.
//
// The chain leads through the objects that have left the level as it led through them while they
// were there, by the level's goal record (GoalRecord.h): a trigger that fired and went, a friend
// gone into the house. An object that left counts as done, and is passed without its text.

#include <string>

class GameObject;
class Level;

class GoalChain {
public:
    // Whether what the object asks of the player is done: a friend taken along, sent home or held
    // by the avatar's helper, a coin taken, a goal of the progress chain completed, an object gone.
    static bool IsDone(const GameObject& object);

    // The goal an object's trigger actions set, its text and its target, as the level then shows
    // them: `show` and `point` say whether the text and the target change.
    struct Step {
        std::string goal;
        GameObject* target = nullptr;
        bool show = false;
        bool point = false;
    };
    // `source` runs its trigger actions (and counts as done itself): its goal and goal target,
    // taken on past what is done; the target the first goal still to do that leads on to the
    // source or its target (the level's current goal among them), and no text from a friend that
    // comes after it. Nothing changes for a source that a completed goal of the progress chain
    // comes after.
    static Step Next(const Level& level, const GameObject& source);
    // The goal target taken on past what is done, with the text of the last object passed (empty
    // when none was passed): for a target that got done without telling the level.
    static GameObject* PassDone(const Level& level, GameObject* target, std::string& goal,
                                const GameObject* doneToo = nullptr);

    // The message a goal shows: its text, none for "[clear]".
    static std::string Shown(const std::string& goal);
};
