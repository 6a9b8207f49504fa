// The Properties pane's rows of game objects come from the keys headers: every key of every class
// has a row that edits it, a class declares only how its rows differ from its bases', and a class
// whose keys header lists a new key shows and edits it with no code of the pane's or the applier's.

#include "Editor/Common/GameObject.h"
#include "Editor/Common/PropertyApplier.h"
#include "Editor/Common/PropertyRows.h"
#include "tests/Editor/Common/EditorObjectText.h"
#include "tests/Editor/Common/RowProbe.h"

#include "QelEngine/Common/ClassInfo.h"
#include "QelEngine/Common/ClassRegistry.h"
#include "QelEngine/Common/PropertyInfo.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

// The probe is registered like any other class, although the last test reaches it through its
// StaticClassInfo and not by name.
QEL_REGISTER_CLASS(EditorTest::RowProbe);

namespace {

using V = PropertyValue;
using S = std::string;

// An unknown class name gives a null pointer and a recorded failure that does not end the test:
// gtest's ASSERT macros return without a value, so they can't be used in a function that returns
// one. Callers must therefore check the result before they dereference it. The caller owns the
// object.
std::unique_ptr<Qel::Object> MakeObject(const std::string& className)
{
    const Qel::ClassInfo* info = Qel::ClassRegistry::Instance().FindClass(className);
    EXPECT_NE(info, nullptr) << className;
    return std::unique_ptr<Qel::Object>(info ? info->CreateInstance() : nullptr);
}

// The labels of the rows, the shown ones or the others.
std::vector<std::string> Labels(const std::vector<PropertyRows::Entry>& entries, bool shown)
{
    // The labels keep the order of the entries, so comparing the result with a list checks the
    // order of the rows as well as which there are.
    std::vector<std::string> labels;
    for (const PropertyRows::Entry& entry : entries)
        if (entry.shown == shown)
            labels.push_back(entry.row->label);
    return labels;
}

// The bosses keep their game bases' keys in their files; the pane shows none of them.
const std::map<std::string, std::set<std::string>> kKeysWithoutRows = {
    {"BossDefenders", {"Radius"}},
    {"BossFreezer", {"Radius", "Speed", "InstantKill"}},
    {"BossSeahorse", {"Radius", "Speed", "InstantKill"}},
    {"BossSonar", {"Radius", "Speed", "InstantKill"}},
    {"BossStealth", {"Radius", "Speed", "InstantKill"}},
    {"BossDrUrchin", {"Radius"}},
};

TEST(PropertyRowsTest, EveryKeyOfEveryGameObjectClassHasOneRowThatShowsIt)
{
    // Counts the classes that got through the filter, so that an empty registry or a filter that
    // rejects too much can't let the test pass with nothing checked.
    int checked = 0;
    for (const auto& [name, info] : Qel::ClassRegistry::Instance().GetClasses()) {
        // Abstract classes are passed over because the checks below need a live instance to read
        // values from.
        if (!info->IsKindOf(&GameObject::StaticClassInfo()) || info->IsAbstract())
            continue;
        SCOPED_TRACE(name);
        std::unique_ptr<Qel::Object> object(info->CreateInstance());
        ASSERT_NE(object, nullptr);
        std::set<std::string> labels;
        // Filled from the rows here, then compared with the class's own properties below: the
        // first loop proves that each row finds a key, the second that each key has a row.
        std::set<std::string> keys;
        for (const PropertyRows::Entry& entry : PropertyRows::Of(*info)) {
            const PropertyRow& row = *entry.row;
            // insert().second is false when the label is already there. Hidden rows count too,
            // since edits address a row by its label whether or not the pane shows it.
            EXPECT_TRUE(labels.insert(row.label).second) << "two rows are labelled " << row.label;
            EXPECT_NE(PropertyRows::KeyOf(*object, row), nullptr)
                << "\"" << row.label << "\" finds no key \"" << row.key << "\" of the type it shows";
            // monostate is the variant's empty alternative, so holding it means that the row's key
            // gave no value to show.
            EXPECT_FALSE(std::holds_alternative<std::monostate>(PropertyRows::ValueOf(*object, row))) << row.label;
            keys.insert(row.key);
        }
        // An exemption covers one key of one class. BossDefenders may lack a row for "Radius", but
        // a missing "Speed" row would still fail there. ADD_FAILURE lets the loop go on, so one
        // run reports all the keys without rows.
        const auto unshown = kKeysWithoutRows.find(name);
        std::vector<Qel::PropertyInfo*> properties;
        info->GetProperties(properties, true);
        for (const Qel::PropertyInfo* key : properties)
            if (!keys.count(key->GetName()) &&
                (unshown == kKeysWithoutRows.end() || !unshown->second.count(key->GetName())))
                ADD_FAILURE() << name << " has no row for its key " << key->GetName();
        ++checked;
    }
    // A lower bound, so that adding classes does not break the test.
    EXPECT_GE(checked, 60);
}

TEST(PropertyRowsTest, AClassDeclaresOnlyHowItsRowsDifferFromItsBases)
{
    // The two lists together are all the rows of the class, in order. A row can be hidden or be
    // gone: SeaHog still has "Speed" among the unshown, while BossFreezer has "Radius" in neither
    // list.
    const struct {
        const char* className;
        std::vector<std::string> shown;
        std::vector<std::string> unshown;
    } cases[] = {
        {"Shell", {"Name", "Position"}, {"Goal", "Goal icon", "Goal target", "Target", "Save game"}},
        {"Catcher",
         {"Name", "Position", "Radius", "Speed", "Instant kill", "Max friends", "Goal", "Goal icon", "Goal target",
          "Target", "Save game"},
         {}},
        {"SeaHog",
         {"Name", "Position", "Radius", "Instant kill", "Attack distance", "Attack velocity", "Return velocity",
          "Rotation", "Goal", "Goal icon", "Goal target", "Target", "Save game"},
         {"Speed"}},
        {"FriendsHouse",
         {"Name", "Position", "Friends count", "Take all friends", "Bubble wall", "Order", "Goal", "Goal icon",
          "Goal target", "Target", "Save game"},
         {}},
        {"Exit", {"Name", "Position", "Order"}, {"Goal", "Goal icon", "Goal target", "Target", "Save game"}},
        {"BossFreezer", {"Name", "Position"}, {"Goal", "Goal icon", "Goal target", "Target", "Save game"}},
        {"ElectricEel",
         {"Name", "Position", "Rotation", "Speed", "Scale"},
         {"Goal", "Goal icon", "Goal target", "Target", "Save game"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.className);
        const Qel::ClassInfo* info = Qel::ClassRegistry::Instance().FindClass(c.className);
        // A fatal check, because the next step dereferences the pointer; an unknown name ends the
        // whole test, not just this case.
        ASSERT_NE(info, nullptr);
        const std::vector<PropertyRows::Entry> entries = PropertyRows::Of(*info);
        EXPECT_EQ(Labels(entries, true), c.shown);
        EXPECT_EQ(Labels(entries, false), c.unshown);
    }
}

TEST(PropertyRowsTest, RowsThePaneDoesNotShowStillTakeEditsAndKeysWithoutRowsTakeNone)
{
    // The first four rows are hidden in the pane but still reach the object. The last two labels
    // have no row in their class, so the edit must leave the text as it was.
    const struct {
        const char* className;
        const char* label;
        PropertyValue value;
        const char* stored; // a line of the object's text afterwards; null: nothing changes
    } cases[] = {
        {"SeaHog", "Speed", V(2.5), "Speed 2.50000"},
        {"Hive", "Speed", V(3.5), "Speed 3.50000"},
        {"Exit", "Goal target", V(S("Door")), "GoalTarget \"Door\""},
        {"Shell", "Save game", V(true), "SaveOnTrigger true"},
        {"BossFreezer", "Speed", V(2.5), nullptr},
        {"BossDrUrchin", "Radius", V(1.5), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.className) + " / " + c.label);
        std::unique_ptr<Qel::Object> object = MakeObject(c.className);
        ASSERT_NE(object, nullptr);
        // The written text stands for the object's whole state, so comparing it also catches a
        // change to some other key.
        const std::string before = EditorTest::WriteText(*object);
        // An empty string means that nothing was refused. A label without a row gives the same
        // answer, so only the text tells an applied edit from an ignored one.
        EXPECT_EQ(PropertyApplier::Apply(object.get(), c.label, c.value), "");
        const std::string after = EditorTest::WriteText(*object);
        // The tab and the newline make the match a whole line: "Speed 2.50000" can't be found
        // inside a longer key name or a longer number.
        if (c.stored)
            EXPECT_NE(after.find(std::string("\t") + c.stored + "\n"), std::string::npos) << after;
        else
            EXPECT_EQ(after, before);
    }
}

TEST(PropertyRowsTest, ADeclarationAppliesToTheRowsDeclaredBeforeIt)
{
    // Static storage keeps the rows alive for as long as the declarations and entries that refer
    // to them.
    static constexpr PropertyRow base[] = {
        PropertyRow::Text("A", "a"),
        PropertyRow::Bool("B", "b").In("X"),
        PropertyRow::Bool("C", "c").In("X"),
    };
    static constexpr PropertyRow own[] = {PropertyRow::Int("D", "d", 1)};
    static constexpr PropertyRow later[] = {PropertyRow::Bool("E", "e").In("X")};
    static constexpr PropertyRow last[] = {PropertyRow::Text("F", "f")};

    PropertyRows::Declaration root;
    // Hide takes a category, so it catches both B and C, and A alone stays shown.
    root.Add(base).Hide("X");
    PropertyRows::Declaration derived;
    // Worked through on A, B, C: D goes before A, C is shown again by its label, E goes to the
    // end, and F, whose anchor label does not exist, is appended too and not dropped. The result
    // is D, A, B, C, E, F with B hidden.
    derived.AddBefore("A", own).Show("C").Add(later).AddBefore("nothing so labelled", last);

    std::vector<PropertyRows::Entry> entries;
    // The base's declaration has to run first, since the derived one edits the list it leaves
    // behind.
    root.ApplyTo(entries);
    EXPECT_EQ(Labels(entries, true), (std::vector<std::string>{"A"}));
    derived.ApplyTo(entries);
    // The hidden category stays hidden but for the row shown by its label; a row added after the
    // hiding is shown.
    EXPECT_EQ(Labels(entries, true), (std::vector<std::string>{"D", "A", "C", "E", "F"}));
    EXPECT_EQ(Labels(entries, false), (std::vector<std::string>{"B"}));
}

TEST(PropertyRowsTest, ANewClassesKeysHeaderIsAllThePaneAndTheApplierNeed)
{
    EditorTest::RowProbe probe;
    const std::vector<PropertyRows::Entry> entries = PropertyRows::Of(EditorTest::RowProbe::StaticClassInfo());
    // The probe's own rows, "Depth below", "Mood" and "Tag", stand after the inherited movement
    // rows and before the goal rows.
    EXPECT_EQ(Labels(entries, true),
              (std::vector<std::string>{"Name", "Position", "Radius", "Speed", "Instant kill", "Depth below", "Mood",
                                        "Tag", "Goal", "Goal icon", "Goal target", "Target", "Save game"}));

    EXPECT_EQ(PropertyApplier::Apply(&probe, "Depth below", V(4.75)), "");
    // 4.75 has an exact binary form, so going from double to float loses nothing and plain
    // equality is sound.
    EXPECT_EQ(probe.GetDepth(), 4.75f);
    EXPECT_EQ(PropertyApplier::Apply(&probe, "Mood", V(int64_t(2))), "");
    EXPECT_EQ(probe.GetMood(), EditorTest::ProbeMood{2});
    // The value holds a backslash and an "n", as typed into a one-line field. The applier turns
    // the pair into a real newline, and writing the object turns it back into the pair.
    EXPECT_EQ(PropertyApplier::Apply(&probe, "Tag", V(S("two\\nlines"))), "");
    EXPECT_EQ(probe.GetTag(), "two\nlines");
    // Taken after the three accepted edits and kept as the reference for the refusals below.
    const std::string text = EditorTest::WriteText(probe);
    for (const char* line : {"\tDepth 4.75000\n", "\tMood 2\n", "\tTag \"two\\nlines\"\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << text;

    // Its refusals are those of its rows and of every float.
    const struct {
        // 7 and -1 lie on either side of the accepted moods, so both ends of the check are
        // covered; 2 was accepted above.
        const char* label;
        PropertyValue value;
        const char* reason;
    } refused[] = {
        {"Mood", V(int64_t(7)), "Can't set \"Mood\" to 7: a probe is calm, shy or cross"},
        {"Mood", V(int64_t(-1)), "Can't set \"Mood\" to -1: a probe is calm, shy or cross"},
        {"Depth below", V(std::numeric_limits<double>::infinity()),
         "Can't set \"Depth below\" to inf: not a finite number"},
    };
    for (const auto& c : refused) {
        EXPECT_EQ(PropertyApplier::Apply(&probe, c.label, c.value), c.reason);
        // A refused edit must leave the probe untouched, so the text still has to equal the one
        // taken before the loop.
        EXPECT_EQ(EditorTest::WriteText(probe), text) << c.label;
    }
}

} // namespace
