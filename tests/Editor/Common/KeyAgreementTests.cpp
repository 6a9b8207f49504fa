// The editor's classes declare the keys the game's classes of the same name read, in the same
// order, with the same types and defaults. The game's build writes its table (GameKeyTable); a
// class the game does not have yet is compared where its game base is known.

#include "src/Common/KeyTable.h"
#include "src/Common/PlaceableClasses.h"

#include "QelEngine/Common/ClassRegistry.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

KeyTable GameTable()
{
    std::ifstream in(PELAMIRA_GAME_KEY_TABLE, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read the game's key table " + std::string(PELAMIRA_GAME_KEY_TABLE));
    std::stringstream text;
    text << in.rdbuf();
    return ParseKeyTable(text.str());
}

KeyTable EditorRows(const std::string& name)
{
    const Qel::ClassInfo* info = Qel::ClassRegistry::Instance().FindClass(name);
    return info ? DescribeKeys(*info) : KeyTable();
}

// The rows of another class under this class's name.
KeyTable Renamed(KeyTable rows, const std::string& name)
{
    for (KeyRow& row : rows)
        row.className = name;
    return rows;
}

std::string Listed(const std::vector<std::string>& differences)
{
    std::string text;
    for (const std::string& difference : differences)
        text += "\n  " + difference;
    return text;
}

// The game's bosses without keys of their own have exactly their game base's keys.
const std::map<std::string, std::string> kGameBaseOfBoss = {
    {"BossDefenders", "TailAttackedObject"}, {"BossFreezer", "Creature"}, {"BossSeahorse", "Creature"},
    {"BossSonar", "Creature"},               {"BossStealth", "Creature"},
};

TEST(EditorKeyAgreementTest, TheGamesTableHoldsItsObjects)
{
    const KeyTable game = GameTable();
    for (const char* name : {"GameObject", "Avatar", "Stem", "FriendsHouse", "Exit", "TailAttackedObject", "Creature"})
        EXPECT_FALSE(RowsOfClass(game, name).empty()) << name;
    const KeyTable stem = RowsOfClass(game, "Stem");
    ASSERT_EQ(stem.size(), 9u);
    EXPECT_EQ(stem[6], (KeyRow{"Stem", 6, "Radius", "float", "0.15000"}));
}

TEST(EditorKeyAgreementTest, EveryPlaceableClassHasTheGamesKeys)
{
    const KeyTable game = GameTable();
    int compared = 0;
    for (const std::string_view placeable : kPlaceableClasses) {
        const std::string name(placeable);
        SCOPED_TRACE(name);
        const KeyTable editor = EditorRows(name);
        ASSERT_FALSE(editor.empty());
        KeyTable expected = RowsOfClass(game, name);
        if (expected.empty()) {
            const auto base = kGameBaseOfBoss.find(name);
            if (base == kGameBaseOfBoss.end())
                continue; // the game does not have the class yet
            expected = Renamed(RowsOfClass(game, base->second), name);
        }
        EXPECT_EQ(Listed(CompareClassKeys(expected, editor)), "");
        ++compared;
    }
    // At least the four classes the game has today (Avatar, Stem, FriendsHouse, Exit) and the
    // five bosses through their bases.
    EXPECT_GE(compared, 9);
}

TEST(EditorKeyAgreementTest, TheUrchinStartsWithItsGameBasesKeys)
{
    KeyTable base = Renamed(RowsOfClass(GameTable(), "TailAttackedObject"), "BossDrUrchin");
    ASSERT_FALSE(base.empty());
    // Its own size in place of the base's default.
    for (auto& row : base)
        if (row.key == "Radius")
            row.defaultValue = "0.47000";
    KeyTable urchin = EditorRows("BossDrUrchin");
    ASSERT_EQ(urchin.size(), base.size() + 2);
    EXPECT_EQ(urchin[base.size()].key, "WeakenMessage");
    EXPECT_EQ(urchin[base.size() + 1].key, "VulnerableMessage");
    urchin.resize(base.size());
    EXPECT_EQ(Listed(CompareClassKeys(base, urchin)), "");
}

TEST(EditorKeyAgreementTest, AKeyOnOneSideOnlyIsADifference)
{
    const KeyTable stem = EditorRows("Stem");
    ASSERT_FALSE(stem.empty());
    KeyTable extra = stem;
    extra.push_back({"Stem", static_cast<int>(stem.size()), "Glow", "bool", "0"});
    EXPECT_EQ(CompareClassKeys(stem, extra), std::vector<std::string>{"extra 9 Glow bool 0"});
    EXPECT_EQ(CompareClassKeys(extra, stem), std::vector<std::string>{"missing 9 Glow bool 0"});

    KeyTable changed = stem;
    changed[7].defaultValue = "2";
    EXPECT_EQ(CompareClassKeys(stem, changed).size(), 1u);
    KeyTable swapped = stem;
    std::swap(swapped[7].key, swapped[8].key);
    EXPECT_EQ(CompareClassKeys(stem, swapped).size(), 2u);
}

TEST(EditorKeyAgreementTest, TheTableTextReadsBack)
{
    const KeyTable stem = EditorRows("Stem");
    EXPECT_EQ(ParseKeyTable(FormatKeyTable(stem)), stem);
    EXPECT_THROW(ParseKeyTable("Stem\t0\tPosition\n"), std::runtime_error);
    EXPECT_THROW(ParseKeyTable("Stem\t0\tPosition\tVector2\t[0, 0]\nStem\tx\tName\tstring\t\"\"\n"),
                 std::runtime_error);
}

} // namespace
