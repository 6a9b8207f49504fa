#pragma once
// When a checkpoint may be taken. A checkpoint brings the player back where it was taken, with
// the avatar untouchable for a moment and then left to what is about it: so it is taken only at a
// moment of peace, with no enemy (nor a prop that strikes) within reach of the avatar, none latched
// on and none charging. A save asked for at another moment (a friend joining, a full house, a
// saving trigger) waits for the first moment that holds (Level::RequestCheckpoint). The level
// maker keeps the places that save a checkpoint clear of the enemies and props in the same way
// (tools/LevelMaker/SavingPlaces.h).

class GameObject;
class Level;

class CheckpointMoment {
public:
    // An enemy or a prop that strikes nearer to the avatar than this is within its reach.
    static constexpr float kReach = 4.0f;

    // Whether the level may be saved now: its avatar alive, nothing latched on it (a chomper, a
    // lure), no enemy and no prop that strikes within reach of it, and no enemy charging at it or
    // its train, or set on it, from as far as an enemy wakes.
    static bool Holds(const Level& level);
    // Whether the object is an enemy of the avatar: a creature that is not its friend, or a
    // boss's body.
    static bool IsEnemy(const GameObject& object);
    // Whether the object is a prop that strikes the avatar where it waits: a tentacle plant, an
    // angler fish, a shell, a geyser, a jellyfish, toxic junk, a crusher or a lost lure.
    static bool IsStrikingProp(const GameObject& object);
};
