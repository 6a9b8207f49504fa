#pragma once
// Stand in for the helpers' base and for the avatar's companions until they are part of the game:
// what the level's helper services ask of a helper object and of the avatar. The helper classes
// and the avatar implement these then, and the level keeps calling them through here.

class GameObject;

class HelperHooks {
public:
    virtual ~HelperHooks() = default;

    // The helper kind of the class (0 to 4, 6 or 7; 5, the defenders, has no object).
    virtual int GetHelperKind() const = 0;
    virtual int GetUpgradeLevel() const = 0;
    virtual void SetUpgradeLevel(int level) = 0;
    virtual void ShowUpgradeStars() = 0;
    // Another helper takes its place (the level removes it next): whatever it carries goes back
    // to its owner.
    virtual void Dismiss() {}
};

class CompanionHooks {
public:
    virtual ~CompanionHooks() = default;

    virtual int GetDefendersCount() const = 0;
    virtual void SetDefendersCount(int count) = 0;
    virtual void AddHelper(GameObject* helper) = 0;
    virtual void RemoveHelper(GameObject* helper) = 0;
};

class Creature;

// A helper that watches over the train: asked by the avatar when a thief reaches for a friend,
// it raises its alarm against the thief or declines.
class ScoutAlarmHooks {
public:
    virtual ~ScoutAlarmHooks() = default;

    virtual bool RaiseAlarm(Creature* thief, Creature* friendCreature) = 0;
};
