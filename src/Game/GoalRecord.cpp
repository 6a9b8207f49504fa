/*
 * Remembers goal targets in a vector that keeps the order of leaving, with a map from name to
 * vector position for quick lookup. Keep adds to both, and the map can be rebuilt from the vector
 * alone, so only the vector goes through the checkpoint.
 */
#include "src/Game/GoalRecord.h"

#include "src/Game/GameObject.h"
#include "src/Game/StateIo.h"

#include <algorithm>
#include <cstdint>

void GoalRecord::Keep(const GameObject& object)
{
    const std::string& name = object.GetName();
    if (object.GetGoalTarget().empty() || m_entries.size() >= m_room || IsKept(name, object.GetGoalTarget()))
        return;
    m_entries.push_back({name, object.GetGoalTarget()});
    // A position stays valid when the vector grows and moves its entries; a pointer would not.
    if (!name.empty())
        m_byName.emplace(name, m_entries.size() - 1);
}

bool GoalRecord::IsKept(const std::string& name, const std::string& goalTarget) const
{
    if (!name.empty())
        return m_byName.count(name) != 0;
    // Unnamed entries are not in the map, so they are searched one by one.
    return std::any_of(m_entries.begin(), m_entries.end(), [&](const Entry& entry) {
        return entry.name.empty() && entry.goalTarget == goalTarget;
    });
}

const GoalRecord::Entry* GoalRecord::Find(const std::string& name) const
{
    if (name.empty())
        return nullptr;
    const auto found = m_byName.find(name);
    return found == m_byName.end() ? nullptr : &m_entries[found->second];
}

void GoalRecord::Clear()
{
    m_entries.clear();
    m_byName.clear();
}

void GoalRecord::Fields(StateIo& io)
{
    const uint32_t room = uint32_t(std::min<size_t>(m_room, UINT32_MAX));
    const char* problem = "a goal record of length %u, more than the level's goals allow (%u)";
    io.LateList(m_entries, room, problem, [&io](Entry& entry) {
        io.Field(entry.name);
        io.Field(entry.goalTarget);
        return true;
    });
    // Reading fills only the vector, so the map must be rebuilt before Find or IsKept is used.
    if (io.IsReading())
        Index();
}

void GoalRecord::Index()
{
    m_byName.clear();
    // emplace leaves an existing key alone: with one name at positions 0 and 2, the map keeps 0.
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (!m_entries[i].name.empty())
            m_byName.emplace(m_entries[i].name, i);
}
