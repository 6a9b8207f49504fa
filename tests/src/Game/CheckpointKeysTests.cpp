// Every level-file key of every placeable class comes back from a checkpoint. Each class is placed
// in a level file with each of its keys at a value other than its default; the level is started,
// saved as a checkpoint and read into a new level, and every key of the object read back is
// compared with the object saved. A class whose field function leaves a key out fails, naming the
// class and the key.

#include "Support/ClassCompanions.h"
#include "Support/LevelCheckpointText.h"
#include "Support/LogRecorder.h"
#include "Support/TestLevel.h"

#include "src/Common/ObjectKeys/CoinKeys.h"
#include "src/Common/ObjectKeys/CrusherKeys.h"
#include "src/Common/ObjectKeys/FishSchoolKeys.h"
#include "src/Common/ObjectKeys/ToxicJunkKeys.h"
#include "src/Common/PlaceableClasses.h"
#include "src/Game/Objects/Creatures/SeaSerpent.h"

#include "QelEngine/Common/ClassInfo.h"
#include "QelEngine/Common/ClassRegistry.h"
#include "QelEngine/Common/Color.h"
#include "QelEngine/Common/MemoryStream.h"
#include "QelEngine/Common/OTextArchive.h"
#include "QelEngine/Common/PropertyInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

namespace CheckpointKeysTests {

using GameTest::TestLevel;

// The values a key is given, by its type, in the level file's text form. Each round of the test
// gives every key the next of its values that differs from its default (a key with fewer keeps
// its last), so the rounds cover every value of the table.
const std::map<std::type_index, std::vector<std::string>>& ValuesByType()
{
    static const std::map<std::type_index, std::vector<std::string>> values = {
        {typeid(bool), {"true", "false"}},
        {typeid(int), {"2", "1"}},
        {typeid(float), {"2.50000", "1.50000"}},
        {typeid(std::string), {"\"Kept\"", "\"Also kept\""}},
        {typeid(Qel::Vector2), {"[ 2.50000 1.50000 ]", "[ 1.50000 2.50000 ]"}},
        {typeid(Qel::Color), {"0x80402010", "0xFF00FF00"}},
        {typeid(CoinSize), {"1"}},
        {typeid(CrusherVisual), {"1"}},
        {typeid(FishSchoolVisual), {"1"}},
        {typeid(ToxicJunkVisual), {"1"}},
    };
    return values;
}

// Keys that take only some values of their type, by the class that declares them.
const std::map<std::pair<std::string, std::string>, std::vector<std::string>>& ValuesByKey()
{
    static const std::map<std::pair<std::string, std::string>, std::vector<std::string>> values = {
        // In open water, off the avatar.
        {{"GameObject", "Position"}, {"[ 4.50000 3.50000 ]"}},
        {{"Hive", "SpawnDescription"}, {"\"MrGeneric(0.37;1.5)\""}},
        // The route the level lays out for the classes that follow one.
        {{"BossSwimmer", "PathVertex"}, {"\"Route\""}},
        {{"DragonFish", "PathVertex"}, {"\"Route\""}},
    };
    return values;
}

// Keys whose value a class sets itself when it starts, whatever its level file says: the test
// checks only that the checkpoint brings back what the object holds.
bool IsSetAtStart(const std::string& className, const std::string& key)
{
    // The squad's radius is that of its formation.
    return className == "BossDefenders" && key == "Radius";
}

// A small cave holding the object of the class with the fields, and what it needs beside it.
void FileTheObject(TestLevel& test, const std::string& className, const std::string& fields)
{
    test.Corners({"............",
                  "............",
                  "............",
                  "............",
                  "............",
                  "############"});
    if (className == "Avatar")
        test.AvatarFields(fields);
    else
        test.FileObject(className, fields);
    for (const GameTest::Companion& companion : GameTest::CompanionsOf(className))
        test.FileObject(companion.className, companion.fields);
}

// The value in the level file's text form.
std::string ValueText(const Qel::PropertyInfo& property, const Qel::Object& object)
{
    Qel::MemoryStream stream(0, Qel::MemoryStream::AutoResize);
    {
        Qel::OTextArchive archive(stream, 0);
        property.Write(&object, archive);
    }
    return std::string(reinterpret_cast<const char*>(stream.GetData()), size_t(stream.GetSize()));
}

// A level-file key of a class and the values the test gives it, its default left out.
struct TestedKey {
    const Qel::PropertyInfo* property = nullptr;
    std::vector<std::string> values;

    const std::string& ValueOfRound(size_t round) const { return values[std::min(round, values.size() - 1)]; }
};

// The keys of the class as its level files hold them; a key without a value other than its
// default fails the test.
std::vector<TestedKey> KeysOf(const Qel::ClassInfo& info, const Qel::Object& defaults)
{
    std::vector<Qel::PropertyInfo*> properties;
    info.GetProperties(properties, true);
    std::vector<TestedKey> keys;
    for (const Qel::PropertyInfo* property : properties) {
        if (property->IsReadOnly() || property->IsLegacy())
            continue;
        const std::string& owner = property->GetOwner()->GetName();
        std::vector<std::string> candidates;
        if (const auto byKey = ValuesByKey().find({owner, property->GetName()}); byKey != ValuesByKey().end())
            candidates = byKey->second;
        else if (const auto byType = ValuesByType().find(property->GetType()); byType != ValuesByType().end())
            candidates = byType->second;
        TestedKey key{property, {}};
        const std::string defaultText = ValueText(*property, defaults);
        std::copy_if(candidates.begin(), candidates.end(), std::back_inserter(key.values),
                     [&defaultText](const std::string& value) { return value != defaultText; });
        if (key.values.empty()) {
            ADD_FAILURE() << info.GetName() << "." << property->GetName()
                          << ": no test value other than its default for its type " << property->GetType().name();
            continue;
        }
        keys.push_back(std::move(key));
    }
    return keys;
}

// The one object of exactly that class in the level, active or not.
GameObject* FindOfClass(const Level& level, const Qel::ClassInfo& info)
{
    GameObject* found = nullptr;
    for (const GameObjectCollection* objects : {&level.GetObjects(), &level.GetInactiveObjects()})
        for (const auto& entry : *objects)
            if (entry.item && entry.item->GetClassInfo() == &info) {
                EXPECT_EQ(found, nullptr) << "two objects of class " << info.GetName();
                found = entry.item;
            }
    return found;
}

// Places the class with the keys at the round's values, saves the level's checkpoint, reads it
// back and compares every key.
void CheckRound(const Qel::ClassInfo& info, const std::vector<TestedKey>& keys, size_t round)
{
    const std::string& name = info.GetName();
    SCOPED_TRACE(name + ", round " + std::to_string(round));
    std::string fields;
    for (const TestedKey& key : keys)
        fields += "\t\t" + key.property->GetName() + " " + key.ValueOfRound(round) + "\n";

    TestLevel test;
    FileTheObject(test, name, fields);
    test.Start();
    const GameObject* saved = FindOfClass(*test.level, info);
    ASSERT_NE(saved, nullptr) << name << " is not in the level started";

    std::string error;
    const std::unique_ptr<Level> restored = GameTest::RestoreCheckpoint(GameTest::SaveCheckpoint(*test.level), error);
    ASSERT_NE(restored, nullptr) << name << ": the checkpoint was refused: " << error;
    const GameObject* read = FindOfClass(*restored, info);
    ASSERT_NE(read, nullptr) << name << " is not in the checkpoint";

    const std::unique_ptr<Qel::Object> defaults(info.CreateInstance());
    for (const TestedKey& key : keys) {
        const Qel::PropertyInfo& property = *key.property;
        // A value the object did not keep until the checkpoint proves nothing.
        EXPECT_TRUE(IsSetAtStart(name, property.GetName()) || !property.IsEqual(saved, defaults.get()))
            << name << "." << property.GetName() << " was given " << key.ValueOfRound(round)
            << " but holds its default " << ValueText(property, *saved) << " when saved; give it a value it keeps";
        EXPECT_TRUE(property.IsEqual(saved, read))
            << name << "." << property.GetName() << " saved as " << ValueText(property, *saved)
            << " came back from the checkpoint as " << ValueText(property, *read);
    }
}

TEST(CheckpointKeysTest, EveryPlaceableClassKeepsEveryLevelFileKey)
{
    ASSERT_FALSE(PlaceableClasses().empty());
    for (const std::string& name : PlaceableClasses()) {
        const Qel::ClassInfo* info = Qel::ClassRegistry::Instance().FindClass(name);
        ASSERT_NE(info, nullptr) << name;
        std::vector<TestedKey> keys;
        {
            // A new object finds its scenes in the libraries the harness mounts.
            TestLevel libraries;
            const std::unique_ptr<Qel::Object> defaults(info->CreateInstance());
            ASSERT_NE(defaults, nullptr) << name;
            keys = KeysOf(*info, *defaults);
        }
        size_t rounds = 1;
        for (const TestedKey& key : keys)
            rounds = std::max(rounds, key.values.size());
        for (size_t round = 0; round < rounds; ++round)
            CheckRound(*info, keys, round);
    }
}

// The class names of a checkpoint's class list, one a line as the writer puts them.
std::multiset<std::string> ClassListOf(const std::string& text)
{
    std::multiset<std::string> names;
    std::istringstream lines(text.substr(0, text.find("\n}\n")));
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with("\tfld \""))
            names.insert(line.substr(6, line.size() - 7));
    return names;
}

std::multiset<std::string> ClassesIn(const Level& level)
{
    std::multiset<std::string> names;
    for (const GameObjectCollection* objects : {&level.GetObjects(), &level.GetInactiveObjects()})
        for (const auto& entry : *objects)
            names.insert(entry.item->GetClassInfo()->GetName());
    return names;
}

// A checkpoint saved before the sea serpent kept its rotation, of a level holding an object of
// every placeable class twenty frames after its start (tests/data/checkpoints, with the level
// file it names): it still loads, every object comes back, and saved again it reads back the same.
TEST(CheckpointKeysTest, AnOlderCheckpointOfEveryClassLoads)
{
    TestLevel test;
    const std::string folder = std::string(QEL_TEST_DATA_DIR) + "/checkpoints/";
    TestLevel::WriteFile(TestLevel::LevelPath(), GameTest::ReadWholeFile(folder + "EveryClass.vql"));
    const std::string text = GameTest::ReadWholeFile(folder + "EveryClass.checkpoint");
    ASSERT_TRUE(text.starts_with("Level version: 0\n")) << text.substr(0, 100);

    std::string error;
    const std::unique_ptr<Level> restored = GameTest::RestoreCheckpoint(text, error);
    ASSERT_NE(restored, nullptr) << error;
    const std::multiset<std::string> classes = ClassListOf(text);
    EXPECT_EQ(classes.size(), 69u);
    EXPECT_EQ(ClassesIn(*restored), classes);

    // The serpent's rotation was not in the state: it is what a new serpent has.
    const auto* serpent = Qel::DynamicCast<SeaSerpent>(restored->FindObject("SeaSerpent"));
    ASSERT_NE(serpent, nullptr);
    EXPECT_EQ(serpent->GetRotation(), SeaSerpentKeys::Rotation);
    EXPECT_EQ(serpent->GetPartsCount(), 6);

    const std::string again = GameTest::SaveCheckpoint(*restored);
    const std::unique_ptr<Level> twice = GameTest::RestoreCheckpoint(again, error);
    ASSERT_NE(twice, nullptr) << error;
    EXPECT_EQ(GameTest::SaveCheckpoint(*twice), again);
}

} // namespace CheckpointKeysTests

namespace CheckpointKeysTests {

// The largest float as the level file writes it.
const std::string kLargestFloat = "340282346638528859811704183484516925440.00000";

// The extremes a hand-edited level file gives a key, by its type, in the level file's text form.
const std::map<std::type_index, std::vector<std::string>>& ExtremesByType()
{
    static const std::vector<std::string> ints = {"0", "-1", "1000000", "2147483647", "-2147483648"};
    static const std::map<std::type_index, std::vector<std::string>> values = {
        {typeid(bool), {"true", "false"}},
        {typeid(int), ints},
        {typeid(float),
         {"0.00000", "-1.00000", "1000000000.00000", "-1000000000.00000", kLargestFloat, "-" + kLargestFloat}},
        {typeid(std::string), {"\"\"", "\"" + std::string(100'000, 'x') + "\""}},
        {typeid(Qel::Vector2),
         {"[ 0.00000 0.00000 ]", "[ -1.00000 -1.00000 ]", "[ 1000000000.00000 -1000000000.00000 ]",
          "[ " + kLargestFloat + " " + kLargestFloat + " ]", "[ -" + kLargestFloat + " -" + kLargestFloat + " ]"}},
        {typeid(Qel::Color), {"0x00000000", "0xFFFFFFFF"}},
        {typeid(CoinSize), ints},
        {typeid(CrusherVisual), ints},
        {typeid(FishSchoolVisual), ints},
        {typeid(ToxicJunkVisual), ints},
    };
    return values;
}

// Keys whose extremes are in a text of their own, by the class that declares them.
const std::map<std::pair<std::string, std::string>, std::vector<std::string>>& ExtremesByKey()
{
    static const std::map<std::pair<std::string, std::string>, std::vector<std::string>> values = {
        {{"Hive", "SpawnDescription"},
         {"\"\"", "\"MrGeneric(0;0)\"", "\"MrGeneric(-1;-1)\"", "\"MrGeneric(1000000000;-1000000000)\"",
          "\"MrGeneric(" + kLargestFloat + ";-" + kLargestFloat + ")\""}},
    };
    return values;
}

std::vector<std::string> ExtremesOf(const Qel::PropertyInfo& property)
{
    const std::string& owner = property.GetOwner()->GetName();
    if (const auto byKey = ExtremesByKey().find({owner, property.GetName()}); byKey != ExtremesByKey().end())
        return byKey->second;
    if (const auto byType = ExtremesByType().find(property.GetType()); byType != ExtremesByType().end())
        return byType->second;
    ADD_FAILURE() << owner << "." << property.GetName() << ": no extremes for its type " << property.GetType().name();
    return {};
}

// Places the class with the one key at the value and plays the level a little (drawing it); its
// checkpoint must read back, keep the key's value and save again as the same text.
void CheckExtreme(const Qel::ClassInfo& info, const Qel::PropertyInfo& property, const std::string& value)
{
    const std::string& name = info.GetName();
    SCOPED_TRACE(name + "." + property.GetName() + " " + value.substr(0, 40));
    std::string fields = "\t\t" + property.GetName() + " " + value + "\n";
    if (property.GetName() != "Position")
        fields += "\t\tPosition [ 4.50000 3.50000 ]\n";
    if (property.GetName() != "PathVertex" && (name == "BossSwimmer" || name == "DragonFish"))
        fields += "\t\tPathVertex \"Route\"\n";

    TestLevel test(TestLevel::WithDevice);
    FileTheObject(test, name, fields);
    test.Start();
    test.Run(20);
    const GameObject* saved = FindOfClass(*test.level, info);

    std::string error;
    const std::string text = GameTest::SaveCheckpoint(*test.level, error);
    ASSERT_EQ(error, "") << "the checkpoint was not written";
    const std::unique_ptr<Level> restored = GameTest::RestoreCheckpoint(text, error);
    ASSERT_NE(restored, nullptr) << "the checkpoint was refused: " << error;
    if (saved) {
        const GameObject* read = FindOfClass(*restored, info);
        ASSERT_NE(read, nullptr) << name << " is not in the checkpoint";
        // As the level file writes it: a value the object changed while playing comes back to the
        // checkpoint's digits.
        const std::string savedText = ValueText(property, *saved);
        const std::string readText = ValueText(property, *read);
        EXPECT_EQ(savedText, readText) << "saved as " << savedText.substr(0, 60) << " came back as "
                                       << readText.substr(0, 60);
    }
    EXPECT_EQ(GameTest::SaveCheckpoint(*restored), text) << "the checkpoint read back saves another text";
}

// A value a level file lets through comes back from a checkpoint: every key of every placeable
// class at the extremes a hand-edited file gives it (the reader keeps each within the key's
// limits). Once a beholder of radius 0, a catcher of -1 friends or a dragon fish of radius -1
// played but their checkpoints were refused, a creature at the largest float was saved as not a
// number, and a jellyfish of animation speed 1e9 froze the game in its first frame.
TEST(CheckpointKeysGlTest, EveryKeyAtItsExtremesComesBackFromACheckpoint)
{
    ASSERT_FALSE(PlaceableClasses().empty());
    for (const std::string& name : PlaceableClasses()) {
        const Qel::ClassInfo* info = Qel::ClassRegistry::Instance().FindClass(name);
        ASSERT_NE(info, nullptr) << name;
        std::vector<Qel::PropertyInfo*> properties;
        info->GetProperties(properties, true);
        for (const Qel::PropertyInfo* property : properties) {
            if (property->IsReadOnly() || property->IsLegacy())
                continue;
            for (const std::string& value : ExtremesOf(*property))
                CheckExtreme(*info, *property, value);
        }
    }
}

// A value outside a key's limits is taken at the nearest value within them, with a warning that
// names the class, the key, the file and the line.
TEST(CheckpointKeysTest, AValueOutsideItsKeysLimitsIsTakenAtTheNearestWithAWarning)
{
    struct Case {
        const char* className;
        const char* fields;
        const char* warning;
        const char* key;
        const char* taken;
    };
    const Case cases[] = {
        {"MrGeneric", "\t\tRadius 0.00000\n", "MrGeneric key Radius: 0 is outside 0.01..100, using 0.01", "Radius",
         "0.01000"},
        {"Catcher", "\t\tMaxFriends -1\n", "Catcher key MaxFriends: -1 is outside 0..2147483647, using 0",
         "MaxFriends", "0"},
        {"FriendsHouse", "\t\tCount -2147483648\n", "FriendsHouse key Count: -2147483648 is outside 1..1000, using 1",
         "Count", "1"},
        {"FriendsHouse", "\t\tCount 0\n", "FriendsHouse key Count: 0 is outside 1..1000, using 1", "Count", "1"},
        {"FriendsHouse", "\t\tCount 2147483647\n",
         "FriendsHouse key Count: 2147483647 is outside 1..1000, using 1000", "Count", "1000"},
        {"Hive", "\t\tHealth 2147483647\n", "Hive key Health: 2147483647 is outside 0..1000000, using 1000000",
         "Health", "1000000"},
        {"Jellyfish", "\t\tAnimationSpeed 1000000000.00000\n",
         "Jellyfish key AnimationSpeed: 1e+09 is outside 0..100, using 100", "AnimationSpeed", "100.00000"},
        {"Chaser", "\t\tSpeed -340282346638528859811704183484516925440.00000\n",
         "Chaser key Speed: -3.40282347e+38 is outside 0..100, using 0", "Speed", "0.00000"},
        // One step past a limit reads with the digits that tell it from the limit.
        {"Chaser", "\t\tSpeed 100.00001\n", "Chaser key Speed: 100.000008 is outside 0..100, using 100", "Speed",
         "100.00000"},
        {"MrGeneric", "\t\tRadius 0.009999998845\n",
         "MrGeneric key Radius: 0.00999999885 is outside 0.01..100, using 0.01", "Radius", "0.01000"},
        {"Light", "\t\tPosition [ 1000000000.00000 2.00000 ]\n",
         "Light key Position: [ 1e+09 2 ] is outside -1e+06..1e+06, using [ 1e+06 2 ]", "Position",
         "[ 1000000.00000 2.00000 ]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        TestLevel test;
        test.FileObject(c.className, c.fields);
        GameTest::LogRecorder log;
        test.Start();
        const std::string& text = log.Text();
        const size_t at = text.find(c.warning);
        ASSERT_NE(at, std::string::npos) << text;
        EXPECT_NE(text.find("File: Levels/Test.vql, line ", at), std::string::npos) << text;
        const Qel::ClassInfo* info = Qel::ClassRegistry::Instance().FindClass(c.className);
        ASSERT_NE(info, nullptr);
        const GameObject* object = FindOfClass(*test.level, *info);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(ValueText(*info->FindProperty(c.key, true), *object), c.taken);
    }
}

} // namespace CheckpointKeysTests
