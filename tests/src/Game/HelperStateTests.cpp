/*
 * Checks a fixed table of integer entries that holds the current helper, one level per helper kind
 * and counters such as the score. A level of -1 means locked, and unlocking raises it to 0. The
 * tests follow the table from its initial values through unlocking and out-of-range access to
 * saturating addition.
 */
#include "src/Game/HelperState.h"

#include <gtest/gtest.h>

TEST(HelperStateTest, StartsWithNoHelperAndEveryKindLocked)
{
    const HelperState state;
    for (int entry = 0; entry < HelperState::kEntryCount; ++entry) {
        const bool helperEntry = entry >= HelperState::CurrentHelper && entry < HelperState::FirstHelperLevel + 8;
        EXPECT_EQ(state[entry], helperEntry ? -1 : 0) << entry;
    }
    EXPECT_FALSE(state.AnyUnlocked());
    EXPECT_FALSE(state.AllUnlocked());
}

TEST(HelperStateTest, UnlockingMakesTheFirstHelperCurrentAndKeepsUpgrades)
{
    HelperState state;
    EXPECT_EQ(state.Unlock(3), 3);
    EXPECT_EQ(state.GetHelperLevel(3), 0);
    EXPECT_EQ(state[HelperState::CurrentHelper], 3);
    EXPECT_TRUE(state.AnyUnlocked());

    // A second boss unlocks its helper without taking the place of the current one.
    state.Unlock(6);
    EXPECT_EQ(state.GetHelperLevel(6), 0);
    EXPECT_EQ(state[HelperState::CurrentHelper], 3);

    // An unlocked helper keeps its upgrade level, also when no helper is current.
    state.SetHelperLevel(3, 2);
    // With no current helper, unlocking kind 3 again must not select it either: the whole state is
    // compared, not just the level.
    state[HelperState::CurrentHelper] = HelperState::kNoHelper;
    const HelperState before = state;
    EXPECT_EQ(state.Unlock(3), 3);
    EXPECT_EQ(state, before);

    // Kind 0 is still locked and no helper is current, so its unlock takes the place; the later
    // kinds leave it there.
    for (int kind = 0; kind < HelperState::kHelperKindCount; ++kind)
        state.Unlock(kind);
    EXPECT_TRUE(state.AllUnlocked());
    EXPECT_EQ(state[HelperState::CurrentHelper], 0);
    EXPECT_EQ(state.GetHelperLevel(3), 2);
}

TEST(HelperStateDeathTest, KindsAndEntriesOutsideTheStateAreAssertions)
{
    HelperState state;
    EXPECT_DEATH(state.Unlock(8), "Assertion failed in file \"src/Game/HelperState.cpp\"");
    EXPECT_DEATH(state.GetHelperLevel(-1), "Assertion failed");
    EXPECT_DEATH(state[16], "Assertion failed");
}

TEST(HelperStateTest, AddingHoldsEntriesToTheIntRange)
{
    // The lowest int is written as -2147483647 - 1 because 2147483648 does not fit an int.
    // 2147483600 + 300 would be 2147483900, so it stops at 2147483647.
    struct Case {
        int32_t before;
        int32_t amount;
        int32_t after;
    } const cases[] = {
        {5, 7, 12}, {5, -7, -2}, {2147483647, 1, 2147483647}, {2147483600, 300, 2147483647},
        {-2147483647 - 1, -1, -2147483647 - 1}, {2147483647, -2147483647 - 1, -1},
    };
    for (const Case& c : cases) {
        HelperState state;
        state[HelperState::Score] = c.before;
        EXPECT_EQ(state.Add(HelperState::Score, c.amount), c.after) << c.before << " + " << c.amount;
        EXPECT_EQ(state[HelperState::Score], c.after);
    }
}
