#pragma once
// Where the objects that have left the level pointed their goals: a trigger that fired and went, a
// friend gone into the house. The goal chain (GoalChain.h) leads through them as it led through
// the objects themselves, so that a friend still lost is found from the trigger that pointed at it
// after the trigger is gone. The level's checkpoint keeps the record.
//
// Each entry stands for an object of the level's file that had a goal target, so the record holds
// at most as many entries as the file has such objects: it keeps no more, and a checkpoint whose
// record holds more is refused.

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

class GameObject;
class StateIo;

class GoalRecord {
public:
    // An object's name and the name of its goal target.
    struct Entry {
        std::string name;
        std::string goalTarget;
    };

    // Keeps where an object that leaves the level pointed its goal, when it had a goal target. Of
    // several objects of one name the first is kept, as the level finds the first of a name; of
    // the unnamed ones, one for each goal target. Nothing is kept once the record is full.
    void Keep(const GameObject& object);
    // The entry kept for a name; null for a name not kept and for the empty name.
    const Entry* Find(const std::string& name) const;
    // In the order the objects left.
    const std::vector<Entry>& GetEntries() const { return m_entries; }
    void Clear();
    // The most entries the record takes: the objects of the level's file that have a goal
    // target. None until the level has read its file.
    void SetRoom(size_t entries) { m_room = entries; }

    // The record in the level's checkpoint, in both directions (StateIo.h); a record read that
    // holds more entries than the room is refused.
    void Fields(StateIo& io);

private:
    // Whether an object of that name and goal target was kept already.
    bool IsKept(const std::string& name, const std::string& goalTarget) const;
    void Index();

    std::vector<Entry> m_entries;
    // The named entries by name, the first of each name.
    std::unordered_map<std::string, size_t> m_byName;
    size_t m_room = 0;
};
