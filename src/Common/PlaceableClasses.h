#pragma once
// The classes a level places. A placeable class says so beside its registration, in the game's
// file of the class and in the editor's alike, with its rank in the editor's Objects list:
//
//   QEL_REGISTER_CLASS(Stem);
//   PELAMIRA_PLACEABLE_CLASS(Stem, 20);
//
// The list runs by rank, lowest first. Ranks go in tens, so a new class finds a free rank between
// two others. Every program derives its list from these declarations alone; the editor's tests hold
// its list, rank for rank, to the one the game's build writes.

#include <string>
#include <string_view>
#include <vector>

// One declaration; it enters the program's list as static initialisation makes it.
class PlaceableClass {
public:
    PlaceableClass(std::string_view name, int rank);
    PlaceableClass(const PlaceableClass&) = delete;
    PlaceableClass& operator=(const PlaceableClass&) = delete;

    // The class's registered name.
    std::string_view GetName() const { return m_name; }
    int GetRank() const { return m_rank; }

    // Every declaration of the program by rank, classes of one rank by name. Complete once static
    // initialisation is over.
    static const std::vector<const PlaceableClass*>& All();

private:
    std::string_view m_name;
    int m_rank;
    // The declarations made before this one: a list that needs nothing constructed first.
    const PlaceableClass* m_previous;
    static constinit const PlaceableClass* s_last;
};

// The names of the program's placeable classes in the order of PlaceableClass::All(): the rows
// of the editor's Objects list.
const std::vector<std::string>& PlaceableClasses();

// Whether a level may place the class of this registered name.
bool IsPlaceableClass(std::string_view name);

#define PELAMIRA_PLACEABLE_CLASS_CONCAT2(a, b) a##b
#define PELAMIRA_PLACEABLE_CLASS_CONCAT(a, b) PELAMIRA_PLACEABLE_CLASS_CONCAT2(a, b)
// Declares the registered class T placeable at the rank. (Numbered by __COUNTER__: files compiled
// together may declare on the same line.)
#define PELAMIRA_PLACEABLE_CLASS(T, rank)                                                                     \
    [[maybe_unused]] static const ::PlaceableClass PELAMIRA_PLACEABLE_CLASS_CONCAT(g_placeableClass_, \
                                                                                   __COUNTER__)(T::ClassName, rank)
