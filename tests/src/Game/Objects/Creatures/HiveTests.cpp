// The hive: its spawn description, catching a free friend, pulling it in, working on it and
// spawning in turn (or releasing it), resting, six damage stages and destruction, the held friend
// leaving the level, and its checkpoint.

#include "Support/FatalMessage.h"
#include "Support/TestLevel.h"

#include "src/Common/GameVariables.h"
#include "src/Game/Avatar.h"
#include "src/Game/LevelCheckpoint.h"
#include "src/Game/Objects/Creatures/Hive.h"

#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/MemoryStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace HiveTests {

using GameTest::TestCreature;
using GameTest::TestLevel;
using Qel::Vector2;

// A creature class that cannot be made.
class NoCreature : public AbstractSerializableClass<NoCreature, Creature> {
public:
    static constexpr std::string_view ClassName = "HiveTests::NoCreature";
    void Fields(StateIo& /*io*/) {}
};

// Registration lets the parser find the class by its name. Without it, the table's
// HiveTests::NoCreature row would fail as an unknown class, and the refusal of abstract classes
// would go untested.
QEL_REGISTER_CLASS(NoCreature);

// The text is built from the stream's pointer and size, not up to a terminator, and is a copy that
// outlives the stream. Tests compare two such texts or edit one to make an altered checkpoint.
std::string Save(Level& level)
{
    Qel::MemoryStream stream(0, Qel::MemoryStream::AutoResize);
    WriteLevelCheckpoint(level, stream);
    return std::string(reinterpret_cast<const char*>(stream.GetData()), size_t(stream.GetSize()));
}

TEST(HiveSpawnDescriptionTest, ParsesLinesAsTheFormatReadsThem)
{
    const std::string longName(5000, 'Q');
    // An empty problem means the description must be accepted. Otherwise the problem is the whole
    // message expected, including which line is quoted and how it was trimmed.
    const struct {
        const char* what;
        std::string text;
        std::string problem;
        size_t entries;
    } cases[] = {
        {"one line", "MrGeneric(0.37;1)", "", 1},
        {"a blank after the parenthesis and after the semicolon", "MrGeneric( 0.37; 1)", "", 1},
        {"\"; \" between the numbers", "Chomper(0.34; 1)", "", 1},
        {"blanks round the name and empty lines", "\n  MrGeneric (0.5;2)  \n\nPuffer(1;1)\n", "", 2},
        {"a missing closing parenthesis goes unnoticed", "MrGeneric(0.37;1", "", 1},
        {"a blank before the semicolon", "MrGeneric(0.37 ;1)",
         "Invalid format string in Hive: \"MrGeneric(0.37 ;1)\"", 0},
        {"no parenthesis", "  MrGeneric 0.37 1  ", "Invalid format string in Hive: \"MrGeneric 0.37 1\"", 0},
        {"no name", "(1;1)", "Invalid format string in Hive: \"(1;1)\"", 0},
        {"one number", "MrGeneric(1)", "Invalid format string in Hive: \"MrGeneric(1)\"", 0},
        {"a tab stays part of the line", "MrGeneric(1;1)\t\nBogus", "Invalid format string in Hive: \"Bogus\"", 0},
        {"an unknown class", "Bogus(1;1)", "Invalid object class: \"Bogus\"", 0},
        {"a class that is not a creature", "Coin(1;1)", "\"Coin\" is not a creature", 0},
        {"a class that cannot be made", "HiveTests::NoCreature(1;1)",
         "\"HiveTests::NoCreature\" is an abstract class, which cannot be spawned", 0},
        {"a very long class name is read whole", longName + "(1;1)", "Invalid object class: \"" + longName + "\"", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Hive::SpawnEntry> entries;
        // The result is the problem itself, empty on success, so one comparison covers both
        // outcomes. Each case starts with a fresh vector, so the count below belongs to that case
        // alone.
        EXPECT_EQ(Hive::ParseSpawnDescription(c.text, entries), c.problem);
        // The entry count is compared for accepted descriptions only; the 0 in the refused rows is
        // not checked.
        if (c.problem.empty()) {
            EXPECT_EQ(entries.size(), c.entries);
        }
    }
    std::vector<Hive::SpawnEntry> entries;
    ASSERT_EQ(Hive::ParseSpawnDescription("MrGeneric( 0.37; 1.5)\nChomper(0.34;2)", entries), "");
    ASSERT_EQ(entries.size(), 2u);
    // The first number is the radius and the second the speed. The entries keep the order of the
    // lines, which is the order the hive spawns in.
    EXPECT_EQ(entries[0].creatureClass->GetName(), "MrGeneric");
    EXPECT_FLOAT_EQ(entries[0].radius, 0.37f);
    EXPECT_FLOAT_EQ(entries[0].speed, 1.5f);
    EXPECT_EQ(entries[1].creatureClass->GetName(), "Chomper");
}

TEST(HiveSpawnDescriptionDeathTest, ABadDescriptionStopsTheProgramNamingIt)
{
    TestLevel test;
    test.Start();
    Hive hive;
    // Each EXPECT_DEATH runs its statement in a child process, so the same hive serves both
    // checks. The expected text is a regular expression: a description quoted with its parentheses
    // would need them escaped.
    EXPECT_DEATH(hive.SetSpawnDescription("MrGeneric 1 1"), "Invalid format string in Hive: \"MrGeneric 1 1\"");
    EXPECT_DEATH(hive.SetSpawnDescription("Coin(1;1)"), "\"Coin\" is not a creature");
}

// Read from a level file, a description the hive refuses is the reader's error at its line: the
// avatar is no creature a hive can spawn. The message keeps the place however long the problem.
TEST(HiveSpawnDescriptionTest, ABadDescriptionInALevelFileNamesTheFileAndTheLine)
{
    const std::string longName(20000, 'Q');
    const struct {
        const char* what;
        std::string description;
        std::string problem;
    } cases[] = {
        {"the avatar", "Avatar(0.5;1)", "\"Avatar\" is not a creature"},
        {"a line without its numbers", "MrGeneric 1 1", "Invalid format string in Hive: \"MrGeneric 1 1\""},
        // Cut to the longest text a key holds, it has lost its numbers.
        {"a class name of 20,000 bytes", longName + "(1;1)", "Invalid format string in Hive: \"QQQQ"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new level for each case, because loading stops at the fatal error and leaves this one
        // half started.
        TestLevel test;
        test.PlaceAvatar({0, 0});
        test.FileObject("Hive", "\t\tName \"hive\"\n\t\tSpawnDescription \"" + c.description + "\"\n");
        const std::string text = test.LevelText();
        const auto line = std::count(text.begin(), text.begin() + std::ptrdiff_t(text.find("SpawnDescription")), '\n') + 1;
        const std::optional<std::string> message = QelTest::FatalMessageOf([&] { test.Start(); });
        ASSERT_TRUE(message);
        EXPECT_NE(message->find(c.problem), std::string::npos) << message->substr(0, 300);
        // The place must be the very end of the message, so a long problem may not push it out.
        // Only 300 characters are printed on failure, as the message can be very long.
        EXPECT_TRUE(message->ends_with("\n File: Levels/Test.vql, line " + std::to_string(line))) << message->substr(0, 300);
    }
}

// The avatar far off at the origin; the hive at (10, 0) with a catch radius of 1.5; lost friends
// that stay where they are put.
class HiveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // At 50 units the hive, 10 units from the avatar, is well within the distance at which
        // creatures are activated.
        g_vars.CreatureActivateDistance = 50.0f;
        g_vars.HiveCatchRadius = 1.5f;
        test.PlaceAvatar({0, 0});
        test.Start();
    }

    // Every hive gets the name "hive", by which the tests look it up, so a test that adds several
    // must wait for the old one to leave the level first. The test never deletes the object it
    // adds.
    Hive* AddHive(const std::string& description, int health = 100, const Vector2& at = {10, 0})
    {
        auto* hive = new Hive;
        hive->SetPosition(at);
        hive->SetName("hive");
        hive->SetHealth(health);
        hive->SetSpawnDescription(description);
        test.level->AddObject(hive);
        // Its first frame activates it.
        test.Frame();
        return hive;
    }
    // No frame runs here, unlike in AddHive, so the hive first meets the friend in the next frame
    // the test runs. Tests that count frames from the catch depend on that.
    TestCreature* AddFriend(const Vector2& at, const std::string& name = "friend")
    {
        auto* creature = new TestCreature;
        creature->isFriend = true;
        creature->SetPosition(at);
        creature->SetName(name);
        test.level->AddObject(creature);
        return creature;
    }
    // Frames until the hive is in the state; false after the limit.
    bool RunUntil(const Hive& hive, Hive::HiveState state, int limit = 1000)
    {
        // The state is tested before each frame, so a hive already in it returns true without
        // running any. A caller waiting for the same state twice must first see the hive leave it.
        for (int i = 0; i < limit && hive.GetHiveState() != state; ++i)
            test.Frame();
        return hive.GetHiveState() == state;
    }

    TestLevel test;
};

TEST_F(HiveTest, CatchesPullsWorksAndRests)
{
    Hive* hive = AddHive("MrGeneric(0.37;1)");
    // It lies 2 units from the hive, outside the radius of 1.5, while the near one at 1.4 is just
    // inside.
    AddFriend({12, 0}, "far");
    TestCreature* near = AddFriend({11.4f, 0}, "near");
    test.Frame();
    ASSERT_EQ(hive->GetHiveState(), Hive::Pulling);
    EXPECT_EQ(hive->GetHeldCreature(), near);
    EXPECT_TRUE(near->IsCaught());
    // Pulled in ever faster, turned tail first.
    test.Frame();
    // The frame that catches does not pull yet. The first pulling frame of 0.01 s raises the
    // starting 0.6 by 2 x 0.01, to 0.62.
    EXPECT_NEAR(hive->GetPullSpeed(), 0.6f + 2.0f * 0.01f, 1e-5f);
    EXPECT_LT(near->GetPosition().x, 11.4f);
    ASSERT_TRUE(RunUntil(*hive, Hive::Working, 200));
    EXPECT_EQ(near->GetState(), GameObject::Inactive);
    EXPECT_EQ(hive->GetScene()->GetFrame(), 1) << "\"Work\"";
    // The work ends with the animation (1.5 s): the friend is consumed, a MrGeneric comes out.
    ASSERT_TRUE(RunUntil(*hive, Hive::Resting, 200));
    // One more frame lets the consumed friend leave the level's lists before it is looked up by
    // name.
    test.Frame();
    EXPECT_EQ(test.level->FindObject("near"), nullptr);
    EXPECT_EQ(hive->GetHeldCreature(), nullptr);
    // Resting for its reload time of 1 s, then idle and catching again.
    EXPECT_TRUE(RunUntil(*hive, Hive::Idle, 102));
    test.Frame();
    EXPECT_EQ(hive->GetHiveState(), Hive::Idle) << "the far friend is out of reach";
}

TEST_F(HiveTest, SpawnsItsClassesInTurnWithTheirRadiusAndSpeed)
{
    Hive* hive = AddHive("MrGeneric(0.37;1)\nChomper( 0.34; 1.5)\nPuffer(0.5;2)");
    // Four rounds over three entries: the fourth shows that the turn wraps round to the first
    // class.
    const char* expected[] = {"MrGeneric", "Chomper", "Puffer", "MrGeneric"};
    const float radii[] = {0.37f, 0.34f, 0.5f, 0.37f};
    const float speeds[] = {1.0f, 1.5f, 2.0f, 1.0f};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // Counted before the friend is added. The friend adds one, being consumed takes one off
        // and the spawned creature adds one, which gives the before + 1 checked at the end of the
        // round.
        const size_t before = test.level->GetObjects().GetCount();
        AddFriend({10.5f, 0}, "food" + std::to_string(i));
        ASSERT_TRUE(RunUntil(*hive, Hive::Resting));
        Creature* spawned = nullptr;
        // The new creature is recognised by its class, its empty name and a position exactly equal
        // to the hive's. This works only while it has not moved, so the search comes straight
        // after the state change.
        for (const auto& entry : test.level->GetObjects())
            if (entry.item->GetClassInfo()->GetName() == expected[i] && entry.item->GetName().empty() &&
                entry.item->GetPosition() == hive->GetPosition())
                spawned = dynamic_cast<Creature*>(entry.item);
        ASSERT_NE(spawned, nullptr);
        EXPECT_FLOAT_EQ(spawned->GetRadius(), radii[i]);
        EXPECT_FLOAT_EQ(spawned->GetSpeed(), speeds[i]);
        // Out of the way of the next one.
        spawned->SetPosition({40, float(i)});
        // The name keeps this creature out of later searches, which want an empty one. Otherwise
        // the MrGeneric of the first round could be confused with that of the fourth.
        spawned->SetName("spawned" + std::to_string(i));
        // The round must end idle. If the hive were still resting, the next round's wait for
        // Resting would succeed at once, before anything was caught.
        ASSERT_TRUE(RunUntil(*hive, Hive::Idle));
        EXPECT_EQ(test.level->GetObjects().GetCount(), before + 1) << "one in (the friend), one out";
    }
}

TEST_F(HiveTest, WithoutASpawnListItNeverCatches)
{
    Hive* hive = AddHive("");
    // Half a unit from the hive, well within reach, so only the empty list can keep it from being
    // caught.
    TestCreature* creature = AddFriend({10.5f, 0});
    test.Run(50);
    EXPECT_EQ(hive->GetHiveState(), Hive::Idle);
    EXPECT_FALSE(creature->IsCaught());
}

TEST_F(HiveTest, DamageStagesComeAtTheirHealthAndTheLastHitDestroysIt)
{
    for (const int health : {100, 6, 3}) {
        SCOPED_TRACE(health);
        Hive* hive = AddHive("MrGeneric(0.37;1)", health);
        EXPECT_EQ(hive->GetFullHealth(), health);
        // The health left at each change of stage. For 100 the values are 100 x 5/6, 4/6, 3/6,
        // 2/6, 1/6 and 0, rounded down: 83, 66, 50, 33, 16, 0. A hit that skips stages is recorded
        // once, so 3 health gives only three values.
        std::vector<int> stagesAt;
        for (int hit = 1; hit <= health; ++hit) {
            ASSERT_TRUE(hive->CanBeTailAttacked());
            const int stage = hive->GetDamageStage();
            EXPECT_TRUE(hive->OnTailHit());
            if (hive->GetDamageStage() != stage)
                stagesAt.push_back(hive->GetHealth());
        }
        // Below 6 the last hit takes it to the last stage at once.
        const std::vector<int> expected = health == 100 ? std::vector<int>{83, 66, 50, 33, 16, 0}
                                          : health == 6 ? std::vector<int>{5, 4, 3, 2, 1, 0}
                                                        : std::vector<int>{2, 1, 0};
        EXPECT_EQ(stagesAt, expected);
        EXPECT_EQ(hive->GetHiveState(), Hive::Destroyed);
        EXPECT_FALSE(hive->CanBeTailAttacked());
        // A hit on the destroyed hive is still accepted, but its health stays at 0 and does not go
        // negative.
        EXPECT_TRUE(hive->OnTailHit()) << "a hit still counts";
        EXPECT_EQ(hive->GetHealth(), 0);
        // Saved before another frame runs, while the destroyed hive has not yet gone from the
        // level: the checkpoint itself must leave it out.
        EXPECT_EQ(Save(*test.level).find("\"Hive\" {"), std::string::npos) << "not saved once destroyed";
        test.Frame();
        EXPECT_GE(hive->GetAttackCooldown(), 666.0f);
        // The hive may be deleted during these 2 s, so from here it is looked up by name and its
        // pointer is no longer used.
        test.Run(200);
        EXPECT_EQ(test.level->FindObject("hive"), nullptr);
    }
}

TEST_F(HiveTest, FromStageFiveOnItCatchesNothing)
{
    Hive* hive = AddHive("MrGeneric(0.37;1)", 6);
    for (int hit = 0; hit < 5; ++hit)
        hive->OnTailHit();
    // With 6 health each hit is one stage, so five hits leave it at stage 5 with 1 health:
    // damaged, but not yet destroyed.
    ASSERT_EQ(hive->GetDamageStage(), 5);
    TestCreature* creature = AddFriend({10.5f, 0});
    test.Run(50);
    EXPECT_EQ(hive->GetHiveState(), Hive::Idle);
    EXPECT_FALSE(creature->IsCaught());
}

TEST_F(HiveTest, DestroyedWhilePullingOrWorkingItReleasesWhatItHolds)
{
    for (const Hive::HiveState state : {Hive::Pulling, Hive::Working}) {
        SCOPED_TRACE(state);
        // With 1 health a single hit destroys it, in whichever state the loop has brought it to.
        Hive* hive = AddHive("MrGeneric(0.37;1)", 1);
        TestCreature* creature = AddFriend({11, 0});
        ASSERT_TRUE(RunUntil(*hive, state));
        hive->OnTailHit();
        EXPECT_EQ(hive->GetHiveState(), Hive::Destroyed);
        EXPECT_EQ(hive->GetHeldCreature(), nullptr);
        EXPECT_FALSE(creature->IsCaught());
        test.Frame();
        EXPECT_EQ(creature->GetState(), GameObject::Active);
        EXPECT_TRUE(creature->IsInLevel());
        test.Run(200);
        ASSERT_EQ(test.level->FindObject("hive"), nullptr);
        // The released friend still lies within reach, so it has to go before the next round or
        // the new hive could catch it instead of its own.
        creature->Remove();
        test.Frame();
    }
}

TEST_F(HiveTest, EmptiedWhileWorkingItLetsTheFriendGo)
{
    Hive* hive = AddHive("MrGeneric(0.37;1)");
    TestCreature* creature = AddFriend({11, 0});
    ASSERT_TRUE(RunUntil(*hive, Hive::Working));
    // A description set empty while it works: it lets the friend go at the end.
    hive->SetSpawnDescription("");
    ASSERT_TRUE(RunUntil(*hive, Hive::Resting));
    test.Frame();
    // With a spawn list the friend would be consumed at this point. With none there is nothing to
    // make of it, so it becomes active again.
    EXPECT_EQ(creature->GetState(), GameObject::Active);
    EXPECT_TRUE(creature->IsInLevel());
    EXPECT_FALSE(creature->IsCaught());
}

TEST_F(HiveTest, AHeldFriendDeletedMidPullSendsItToRest)
{
    Hive* hive = AddHive("MrGeneric(0.37;1)");
    TestCreature* creature = AddFriend({11.4f, 0});
    // The first frame catches and the other two pull, so the friend is removed while still on its
    // way in.
    test.Run(3);
    ASSERT_EQ(hive->GetHiveState(), Hive::Pulling);
    creature->Remove();
    test.Run(2);
    // The hive must drop its reference when the creature leaves the level, and not wait in Pulling
    // for something that can no longer arrive.
    EXPECT_EQ(hive->GetHeldCreature(), nullptr);
    EXPECT_EQ(hive->GetHiveState(), Hive::Resting);
}

TEST_F(HiveTest, AFriendRightOnTheHivesCentreIsTakenInWithoutNaN)
{
    Hive* hive = AddHive("MrGeneric(0.37;1)");
    TestCreature* creature = AddFriend({10, 0});
    // One frame to catch it and one to find it has arrived. The distance is zero, so there is no
    // direction to pull in.
    test.Run(2);
    EXPECT_EQ(hive->GetHiveState(), Hive::Working);
    // Exact equality also catches NaN, which compares unequal to everything.
    EXPECT_EQ(creature->GetPosition(), Vector2(10, 0));
}

TEST_F(HiveTest, ACheckpointKeepsItsWorkAndMendsWhatDidNotComeBack)
{
    Hive* hive = AddHive("MrGeneric(0.37;1)\nChomper(0.34;1)");
    AddFriend({11.4f, 0}, "food");
    test.Run(3);
    ASSERT_EQ(hive->GetHiveState(), Hive::Pulling);
    hive->OnTailHit();
    for (int hit = 0; hit < 17; ++hit)
        hive->OnTailHit();
    // Eighteen hits leave 82 of 100 health, past the first threshold of 83 and above the next at
    // 66.
    ASSERT_EQ(hive->GetDamageStage(), 1);
    const std::string text = Save(*test.level);
    Qel::MemoryStream in(text.data(), int32_t(text.size()), 0);
    std::string error;
    std::unique_ptr<Level> restored = ReadLevelCheckpoint(in, error);
    ASSERT_NE(restored, nullptr) << error;
    auto* back = dynamic_cast<Hive*>(restored->FindObject("hive"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetHiveState(), Hive::Pulling);
    ASSERT_NE(back->GetHeldCreature(), nullptr);
    EXPECT_EQ(back->GetHeldCreature()->GetName(), "food");
    EXPECT_EQ(back->GetSpawnList().size(), 2u);
    EXPECT_EQ(back->GetDamageStage(), 1);
    // No frame has run on the restored level, so any difference would come from saving or loading
    // alone.
    EXPECT_EQ(Save(*restored), text);

    // The section ends: ..., next entry, held creature, pull speed, rest timer.
    const size_t section = text.find("\"Hive\" {");
    ASSERT_NE(section, std::string::npos);
    // Filled from the end of the section backwards: 0 is the rest timer, 1 the pull speed, 2 the
    // held creature and 3 the next entry. A field added to the end of the hive's state shifts
    // these indexes.
    std::vector<size_t> fields;
    size_t at = text.find("\n}", section);
    for (int field = 0; field < 4; ++field)
        fields.push_back(at = text.rfind("\tfld ", at - 1));
    // Each edit works on a fresh copy and replaces one field up to its newline, so the offsets
    // taken from the original text stay valid for the next edit.
    const auto edited = [&](size_t field, const std::string& value) {
        std::string bad = text;
        const size_t end = bad.find('\n', fields[field]);
        bad.replace(fields[field], end - fields[field], "\tfld " + value);
        return bad;
    };
    const auto load = [&](const std::string& state) {
        Qel::MemoryStream stream(state.data(), int32_t(state.size()), 0);
        return ReadLevelCheckpoint(stream, error);
    };
    // A next entry outside the list restarts at 0.
    for (const char* next : {"7", "-3"}) {
        // The list has two entries, so only 0 and 1 are valid. An index too high or negative does
        // not refuse the checkpoint: the level loads and the turn starts over.
        std::unique_ptr<Level> level = load(edited(3, next));
        ASSERT_NE(level, nullptr) << error;
        EXPECT_EQ(dynamic_cast<Hive*>(level->FindObject("hive"))->GetNextEntry(), 0) << next;
    }
    // Pulling a creature that did not come back: it rests.
    std::unique_ptr<Level> level = load(edited(2, "-1"));
    ASSERT_NE(level, nullptr) << error;
    // The saved state was Pulling, which cannot go on without a held creature, so loading ends as
    // a removal in mid-pull does.
    EXPECT_EQ(dynamic_cast<Hive*>(level->FindObject("hive"))->GetHiveState(), Hive::Resting);
}

} // namespace HiveTests
