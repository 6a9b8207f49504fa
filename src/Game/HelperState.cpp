/*
 * Holds the helpers' state as one fixed array of integers, in which a run of entries starting at
 * FirstHelperLevel has one level for each kind. A negative level means locked, zero or more
 * unlocked, and the unlock queries read just that run.
 */
#include "src/Game/HelperState.h"

#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/MathUtils.h"

#include <algorithm>

HelperState::HelperState()
{
    // Zero goes in first, since the next two steps overwrite the entries whose starting value
    // differs.
    m_entries.fill(0);
    m_entries[CurrentHelper] = kNoHelper;
    std::fill_n(m_entries.begin() + FirstHelperLevel, kHelperKindCount, kLocked);
}

int32_t& HelperState::operator[](int entry)
{
    QEL_ASSERT(entry >= 0 && entry < kEntryCount);
    return m_entries[static_cast<size_t>(entry)];
}

int32_t HelperState::Add(int entry, int32_t amount)
{
    int32_t& value = (*this)[entry];
    // The sum stops at the integer's limit instead of wrapping round.
    value = Qel::SaturatingAdd(value, amount);
    return value;
}

int32_t HelperState::operator[](int entry) const
{
    QEL_ASSERT(entry >= 0 && entry < kEntryCount);
    return m_entries[static_cast<size_t>(entry)];
}

int32_t HelperState::GetHelperLevel(int kind) const
{
    QEL_ASSERT(IsKind(kind));
    return m_entries[static_cast<size_t>(FirstHelperLevel + kind)];
}

void HelperState::SetHelperLevel(int kind, int32_t level)
{
    QEL_ASSERT(IsKind(kind));
    m_entries[static_cast<size_t>(FirstHelperLevel + kind)] = level;
}

int HelperState::Unlock(int kind)
{
    QEL_ASSERT(IsKind(kind));
    // A kind already unlocked keeps its level and leaves the current helper alone. With no current
    // helper, unlocking kind 2 makes it current at level 0; unlocking 4 afterwards leaves 2
    // current.
    if (GetHelperLevel(kind) < 0) {
        SetHelperLevel(kind, 0);
        if (m_entries[CurrentHelper] < 0)
            m_entries[CurrentHelper] = kind;
    }
    return kind;
}

bool HelperState::AnyUnlocked() const
{
    const auto first = m_entries.begin() + FirstHelperLevel;
    return std::any_of(first, first + kHelperKindCount, [](int32_t level) { return level >= 0; });
}

bool HelperState::AllUnlocked() const
{
    const auto first = m_entries.begin() + FirstHelperLevel;
    return std::all_of(first, first + kHelperKindCount, [](int32_t level) { return level >= 0; });
}
