/*
 * Chains the declarations made during static initialisation through the objects themselves, then
 * serves them sorted by rank. The sorted list and the list of names are each built once, on first
 * use, so a call made before static initialisation is over would fix them incomplete.
 */
#include "src/Common/PlaceableClasses.h"

#include <algorithm>

// Initialised as a constant, so it is already null when the first declaration's constructor runs,
// whichever file that is in.
constinit const PlaceableClass* PlaceableClass::s_last = nullptr;

PlaceableClass::PlaceableClass(std::string_view name, int rank) : m_name(name), m_rank(rank), m_previous(s_last)
{
    s_last = this;
}

const std::vector<const PlaceableClass*>& PlaceableClass::All()
{
    static const std::vector<const PlaceableClass*> all = [] {
        std::vector<const PlaceableClass*> declared;
        for (const PlaceableClass* placeable = s_last; placeable; placeable = placeable->m_previous)
            declared.push_back(placeable);
        // The order of static initialisation follows the link, not the ranks.
        std::sort(declared.begin(), declared.end(), [](const PlaceableClass* a, const PlaceableClass* b) {
            return a->m_rank != b->m_rank ? a->m_rank < b->m_rank : a->m_name < b->m_name;
        });
        return declared;
    }();
    return all;
}

const std::vector<std::string>& PlaceableClasses()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> ordered;
        for (const PlaceableClass* placeable : PlaceableClass::All())
            ordered.emplace_back(placeable->GetName());
        return ordered;
    }();
    return names;
}

bool IsPlaceableClass(std::string_view name)
{
    const std::vector<std::string>& names = PlaceableClasses();
    return std::find(names.begin(), names.end(), name) != names.end();
}
