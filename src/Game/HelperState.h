#pragma once
// The sixteen counters that travel between a player's profile and the running level: score, coins,
// the current helper and the upgrade level of each helper kind, and the totals that achievements
// count. The profile holds one and the running level its own copy, which the in-game screen takes
// from the profile when a level starts and hands back when it ends; the profile and the checkpoint
// state store them as sixteen ints in entry order.

#include <array>
#include <cstdint>

class HelperState {
public:
    static constexpr int kEntryCount = 16;
    static constexpr int kHelperKindCount = 8;
    // A helper level of -1 is locked; 0 to kHighestHelperLevel are its upgrade levels.
    static constexpr int32_t kLocked = -1;
    static constexpr int32_t kHighestHelperLevel = 3;
    // The current helper when there is none.
    static constexpr int32_t kNoHelper = -1;

    // The helper kinds: each is the index of its slot among the helper levels. The defenders are
    // a number of turtles round the avatar rather than a helper object.
    enum Kind : int32_t {
        Seahorse = 0,
        Swimmer = 1,
        Sonar = 2,
        Scout = 3,
        Stealth = 4,
        Defenders = 5,
        Freezer = 6,
        Fighter = 7,
    };

    // The entries in their stored order.
    enum Entry : int32_t {
        Score = 0,
        CoinsHeld = 1,
        CurrentHelper = 2,
        FirstHelperLevel = 3, // entries 3 to 10: the level of helper kinds 0 to 7
        FriendsHoused = 11,
        CoinsCollected = 12,
        SecretAreasFound = 13,
        ConvertedByTouch = 14,
        ConvertedByBullets = 15,
    };

    // Score and counters 0, no current helper, every helper locked.
    HelperState();

    int32_t& operator[](int entry);
    int32_t operator[](int entry) const;
    // Adds to an entry, held to the int range (entries come from saved games); the new value.
    int32_t Add(int entry, int32_t amount);
    // The entries in their stored order.
    auto begin() { return m_entries.begin(); }
    auto end() { return m_entries.end(); }
    auto begin() const { return m_entries.begin(); }
    auto end() const { return m_entries.end(); }

    static bool IsKind(int kind) { return kind >= 0 && kind < kHelperKindCount; }
    // The upgrade level of a helper kind 0..7, kLocked when locked.
    int32_t GetHelperLevel(int kind) const;
    void SetHelperLevel(int kind, int32_t level);

    // A beaten boss unlocks its helper: a locked kind goes to level 0 and becomes the current
    // helper when none is. An unlocked kind keeps its level. Returns the kind.
    int Unlock(int kind);
    bool AnyUnlocked() const;
    bool AllUnlocked() const;

    bool operator==(const HelperState& other) const = default;

private:
    std::array<int32_t, kEntryCount> m_entries;
};
