// The editor's classes declare the keys the game's classes of the same name read, in the same
// order, with the same types and defaults; and the editor places the classes the game places, at
// the same ranks. The game's build writes its key table and its placeable classes (GameKeyTable).
// Every class of either side is compared, so a key or a placement declared on one side only fails.

#include "Editor/Common/GameObject.h"
#include "tests/Editor/Common/GamePlacements.h"
#include "src/Common/KeyTable.h"
#include "src/Common/PlaceableClasses.h"

#include "QelEngine/Common/ClassRegistry.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

KeyTable GameTable()
{
    return ParseKeyTable(EditorTest::ReadGameFile(PELAMIRA_GAME_KEY_TABLE));
}

// The rank of each placeable class by name.
using Placements = std::map<std::string, int>;

Placements GameRanks()
{
    Placements placements;
    for (const auto& [name, placement] : EditorTest::GamePlacements())
        placements[name] = placement.rank;
    return placements;
}

Placements EditorPlacements()
{
    Placements placements;
    for (const PlaceableClass* declared : PlaceableClass::All())
        placements[std::string(declared->GetName())] = declared->GetRank();
    return placements;
}

// The classes placed by one side only, and those placed at different ranks.
std::vector<std::string> ComparePlacements(const Placements& game, const Placements& editor)
{
    std::vector<std::string> differences;
    for (const auto& [name, rank] : game) {
        const auto found = editor.find(name);
        if (found == editor.end())
            differences.push_back(name + " is placeable in the game only");
        else if (found->second != rank)
            differences.push_back(name + " has rank " + std::to_string(rank) + " in the game, " +
                                  std::to_string(found->second) + " in the editor");
    }
    for (const auto& [name, rank] : editor)
        if (!game.count(name))
            differences.push_back(name + " is placeable in the editor only");
    return differences;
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

TEST(EditorKeyAgreementTest, TheGamesTableHoldsItsObjects)
{
    const KeyTable game = GameTable();
    for (const char* name : {"GameObject", "Avatar", "Stem", "FriendsHouse", "Exit", "TailAttackedObject", "Creature"})
        EXPECT_FALSE(RowsOfClass(game, name).empty()) << name;
    const KeyTable stem = RowsOfClass(game, "Stem");
    ASSERT_EQ(stem.size(), 9u);
    EXPECT_EQ(stem[6], (KeyRow{"Stem", 6, "Radius", "float", "0.15000"}));
}

TEST(EditorKeyAgreementTest, TheEditorPlacesTheClassesTheGamePlacesAtTheSameRanks)
{
    const Placements game = GameRanks();
    ASSERT_FALSE(game.empty());
    EXPECT_EQ(Listed(ComparePlacements(game, EditorPlacements())), "");

    // What a placement declared on one side only, or at another rank, reads as.
    const Placements gameSide = {{"Avatar", 10}, {"Stem", 20}, {"Puffer", 30}};
    const Placements editorSide = {{"Avatar", 10}, {"Stem", 40}, {"Glowworm", 50}};
    EXPECT_EQ(ComparePlacements(gameSide, editorSide),
              (std::vector<std::string>{"Puffer is placeable in the game only",
                                        "Stem has rank 20 in the game, 40 in the editor",
                                        "Glowworm is placeable in the editor only"}));
}

// Every class of the game's table that the editor has by the same name is compared. The editor's
// other classes of level objects are bases of placeable ones (Fruit, abstract in the game), whose
// rows start with their keys. The tests' own classes, in namespaces of their own, are not the
// editor's.
TEST(EditorKeyAgreementTest, EveryClassOfEitherProgramHasTheOthersKeys)
{
    const KeyTable game = GameTable();
    std::set<std::string> gameClasses;
    for (const KeyRow& row : game)
        gameClasses.insert(row.className);
    std::set<std::string> compared;
    for (const std::string& name : gameClasses) {
        if (!Qel::ClassRegistry::Instance().FindClass(name))
            continue; // the editor neither places it nor writes its keys
        SCOPED_TRACE(name);
        EXPECT_EQ(Listed(CompareClassKeys(RowsOfClass(game, name), EditorRows(name))), "");
        compared.insert(name);
    }
    for (const std::string& name : PlaceableClasses())
        EXPECT_TRUE(compared.count(name)) << name << " is placeable in the editor and not in the game's table";

    for (const auto& [name, info] : Qel::ClassRegistry::Instance().GetClasses()) {
        if (info->IsAbstract() || !info->IsKindOf(&GameObject::StaticClassInfo()) || compared.count(name) ||
            name.find("::") != std::string::npos)
            continue;
        bool basesAPlaceableClass = false;
        for (const std::string& placeable : PlaceableClasses())
            basesAPlaceableClass |= Qel::ClassRegistry::Instance().FindClass(placeable)->IsKindOf(info);
        EXPECT_TRUE(basesAPlaceableClass) << name << " of the editor is not in the game's table";
    }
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
