#pragma once
// A list-valued tuning variable read by index: the entry at min(index, length - 1), and 0 for an
// empty list (the bosses' hit points by bout).

#include <algorithm>
#include <vector>

template <class T>
T TuningListEntry(const std::vector<T>& list, int index)
{
    if (list.empty())
        return T(0);
    return list[size_t(std::clamp(index, 0, int(list.size()) - 1))];
}
