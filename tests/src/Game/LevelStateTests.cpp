// The level's checkpoint: saved, read back into a new level and saved again gives the same
// text; what is saved and in which order; and damaged checkpoints that the reader refuses with
// the problem named, so that the level can start afresh.

#include "Support/LogRecorder.h"
#include "Support/TestLevel.h"

#include "src/Game/LevelCheckpoint.h"

#include "QelEngine/Common/ArchiveError.h"
#include "QelEngine/Common/MemoryStream.h"
#include "QelEngine/Common/StringUtils.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace LevelStateTests {

using GameTest::TestCreature;
using GameTest::TestHouse;
using GameTest::TestLevel;
using Qel::Vector2;

// A creature that the checkpoint leaves out, as bubbles and spawn effects are.
class Fleeting : public Qel::RTTIClass<Fleeting, TestCreature> {
public:
    static constexpr std::string_view ClassName = "LevelStateTests::Fleeting";
    bool IsPersistent() const override { return false; }
};

std::string Save(Level& level)
{
    Qel::MemoryStream stream(0, Qel::MemoryStream::AutoResize);
    WriteLevelCheckpoint(level, stream);
    return std::string(reinterpret_cast<const char*>(stream.GetData()), size_t(stream.GetSize()));
}

std::unique_ptr<Level> Load(const std::string& text, std::string& error)
{
    Qel::MemoryStream stream(text.data(), int32_t(text.size()), 0);
    return ReadLevelCheckpoint(stream, error);
}

// A level in play: a grid, creatures (one waiting outside the level), a house the HUD points
// at, a message, a few frames run.
class CheckpointTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test.Corners({"......", "..##..", "......"});
        test.PlaceAvatar({1.5f, 1.5f});
        test.FileObject("GameTest::TestHouse", "\t\tPosition [ 5.50000 3.00000 ]\n\t\tName \"home\"\n\t\tOrder 1\n");
        Level& level = test.Start();
        auto* crab = new TestCreature;
        crab->isFriend = true;
        crab->SetPosition({4.25f, 0.5f});
        crab->SetName("crab");
        level.AddObject(crab);
        auto* sleeper = test.Add<TestCreature>({2.0f, 3.5f}, "sleeper");
        sleeper->Deactivate();
        test.Add<Fleeting>({3, 3}, "bubble");
        test.Avatar().AddImpulse(1.0f, 0.5f, false);
        level.ShowMessage("Bring them home");
        level.SetGoalTarget(level.FindObject("bubble"));
        level.SetCurrentHelper(crab);
        level.SetMusicMode(Level::HelperJingle);
        level.SetCreatureConverted();
        level.SetTargetZoom(1.5f);
        level.GetHelperState().SetHelperLevel(HelperState::Seahorse, 2);
        test.Run(20);
    }
    TestLevel test;
};

TEST_F(CheckpointTest, SavedReadAndSavedAgainIsTheSameText)
{
    const std::string text = Save(*test.level);
    std::string error;
    std::unique_ptr<Level> restored = Load(text, error);
    ASSERT_NE(restored, nullptr) << error;
    EXPECT_EQ(Save(*restored), text);

    // What came back, and what the restore did besides.
    EXPECT_FALSE(restored->IsFirstStart());
    EXPECT_EQ(restored->GetMessage(), "Bring them home");
    EXPECT_EQ(test.screen.Last("ShowGoalMessage"), "ShowGoalMessage Bring them home");
    EXPECT_EQ(restored->GetCurrentHelper(), restored->FindObject("crab"));
    EXPECT_EQ(restored->GetCurrentProgressElement(), restored->FindObject("home"));
    EXPECT_NEAR(restored->GetAvatar()->GetPosition().x, test.Avatar().GetPosition().x, 1e-5f);
    EXPECT_FLOAT_EQ(restored->GetAvatar()->GetTemporaryInvincibility(), 3.0f);
    EXPECT_EQ(restored->GetFriends().GetCount(), 1u);
    EXPECT_EQ(restored->GetInactiveObjects().GetCount(), 1u);
    EXPECT_EQ(restored->GetMusicMode(), Level::HelperJingle);
    EXPECT_TRUE(restored->WasCreatureConverted());
    EXPECT_EQ(restored->GetHelperState().GetHelperLevel(HelperState::Seahorse), 2);
    EXPECT_EQ(restored->GetLayers().size(), 1u);
    ASSERT_NE(restored->GetVisitedCells(), nullptr);
    EXPECT_EQ(std::vector<uint8_t>(restored->GetVisitedCells(), restored->GetVisitedCells() + 7 * 4),
              std::vector<uint8_t>(test.level->GetVisitedCells(), test.level->GetVisitedCells() + 7 * 4));
}

TEST_F(CheckpointTest, OnlyPersistentObjectsAreSavedActiveOnesFirst)
{
    GameTest::LogRecorder log;
    const std::string text = Save(*test.level);
    EXPECT_TRUE(text.starts_with("Level version: 0\n\"classlist\" {\n"
                                 "\tfld \"Avatar\"\n"
                                 "\tfld \"GameTest::TestHouse\"\n"
                                 "\tfld \"GameTest::TestCreature\"\n"
                                 "\tfld \"GameTest::TestCreature\"\n}\n"))
        << text.substr(0, 300);
    // The goal target was the bubble, which is not saved.
    EXPECT_EQ(log.Text(), "Warning: Object LevelStateTests::Fleeting not found during serialization\n");
    std::string error;
    std::unique_ptr<Level> restored = Load(text, error);
    ASSERT_NE(restored, nullptr) << error;
    EXPECT_EQ(restored->GetGoalTarget(), nullptr);
    EXPECT_EQ(restored->FindObject("bubble"), nullptr);
    EXPECT_EQ(restored->GetInactiveObjects().Get(0)->GetName(), "sleeper");
    restored->Update(10);
    EXPECT_EQ(test.screen.Last("HideArrow"), "HideArrow");
}

TEST(CheckpointGridTest, TheVisitedGridIsItsSizeThenOneValueACell)
{
    TestLevel test;
    test.Corners({".."}); // 3 x 2 cells
    test.PlaceAvatar({0.5f, 0.5f});
    test.Start();
    const std::string text = Save(*test.level);
    // Then the goals of the objects gone from the level, of which there are none.
    EXPECT_NE(text.find("\tfld [ 3 2 ]\n\tfld 2\n\tfld 2\n\tfld 2\n\tfld 2\n\tfld 2\n\tfld 2\n"
                        "\tfld 0\n}\n"),
              std::string::npos)
        << text;
}

// Replaces the first occurrence of a text.
std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

TEST_F(CheckpointTest, DamagedCheckpointsAreRefusedWithTheProblem)
{
    const std::string good = Save(*test.level);
    struct Case {
        const char* what;
        std::string text;
        const char* error;
    };
    // The first cell of the visited grid made 3, a value no cell has.
    std::string badCell = good;
    const std::string gridStart = "fld [ 7 4 ]\n\tfld ";
    ASSERT_NE(good.find(gridStart), std::string::npos);
    badCell[good.find(gridStart) + gridStart.size()] = '3';
    const Case cases[] = {
        {"another header", Replaced(good, "Level version: 0", "Level versoin: 0"), "Stream header mismatch (Level versoin: 0)"},
        {"no header", "", "Stream header mismatch ()"},
        {"a class list entry that is no game object", Replaced(good, "fld \"GameTest::TestHouse\"", "fld \"Qel::Scene\""),
         "the class list names Qel::Scene, which is not a game object"},
        {"an unknown class", Replaced(good, "fld \"GameTest::TestHouse\"", "fld \"Castle\""), "Unregistered class: Castle"},
        {"an abstract class", Replaced(good, "fld \"GameTest::TestHouse\"", "fld \"LevelStateTests::Shape\""),
         "the class list names the abstract class LevelStateTests::Shape"},
        {"a reference past the class list", Replaced(good, "\tfld \"Bring them home\"\n\tfld -1\n", "\tfld \"Bring them home\"\n\tfld 4\n"),
         "object reference 4 is outside the class list of 4 objects"},
        {"a visited grid of another size", Replaced(good, "fld [ 7 4 ]", "fld [ 4 7 ]"),
         "a visited grid of 4 x 7 cells for a level of 7 x 4"},
        {"a visited grid too large to hold", Replaced(good, "fld [ 7 4 ]", "fld [ 70000 70000 ]"),
         "a visited grid of 70000 x 70000 cells"},
        {"a visited cell of no known value", badCell, "a visited cell of value 3"},
        {"a negative visited grid", Replaced(good, "fld [ 7 4 ]", "fld [ -7 4 ]"), "a visited grid of -7 x 4 cells"},
        {"a section of another name", Replaced(good, "\"Level\" {", "\"Levels\" {"),
         "section \"Levels\" where \"Level\" was expected"},
        {"objects in another order", Replaced(good, "\"GameTest::TestHouse\" {", "\"Avatar\" {"),
         "section \"Avatar\" where \"GameTest::TestHouse\" was expected"},
        {"music mode 0", Replaced(good, "\tfld 3\n\tfld true\n", "\tfld 0\n\tfld true\n"), "music mode 0"},
        // The avatar's velocity, six values, then its death fade.
        {"a death fade past its end",
         Replaced(good, "[ 1.00000 0.50000 ]\n\tfld 0.00000\n\tfld 0.00000\n\tfld 0.00000\n\tfld -1.00000\n\tfld 0.00000\n\tfld 1.00000\n\tfld 0.00000\n",
                  "[ 1.00000 0.50000 ]\n\tfld 0.00000\n\tfld 0.00000\n\tfld 0.00000\n\tfld -1.00000\n\tfld 0.00000\n\tfld 1.00000\n\tfld 7.00000\n"),
         "avatar death fade 7.000000"},
        {"a negative speed level", Replaced(good, "\tfld -1.00000\n\tfld false\n\tfld 0\n", "\tfld -1.00000\n\tfld false\n\tfld -3\n"),
         "avatar speed level -3"},
        {"a level file that is gone", Replaced(good, "Levels/Test.vql", "Levels/Gone.vql"),
         "the level file Levels/Gone.vql does not exist"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(Load(c.text, error), nullptr) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
    }
    // The level then starts afresh; nothing else was touched.
    test.level.reset();
    test.Start();
    EXPECT_EQ(test.level->GetObjects().GetCount(), 2u);
    std::string error;
    EXPECT_NE(Load(good, error), nullptr) << error;
}

// A checkpoint whose text the archive cannot read (a float written as "nan" or "inf" by hand or by
// another writer) is refused like any other damage, naming its line, whoever reads it: no
// recoverable scope of the caller's is needed.
TEST_F(CheckpointTest, FloatsThatAreNotNumbersAreRefusedWithTheirLine)
{
    ASSERT_FALSE(Qel::RecoverableArchiveErrors::IsActive());
    const std::string good = Save(*test.level);
    const std::string velocity = "[ 1.00000 0.50000 ]\n\tfld 0.00000\n";
    ASSERT_NE(good.find(velocity), std::string::npos);
    const std::string before = good.substr(0, good.find(velocity));
    const int line = int(std::count(before.begin(), before.end(), '\n')) + 2;
    for (const char* value : {"nan", "inf", "-inf", "-nan"}) {
        std::string error;
        EXPECT_EQ(Load(Replaced(good, velocity, "[ 1.00000 0.50000 ]\n\tfld " + std::string(value) + "\n"), error),
                  nullptr)
            << value;
        EXPECT_TRUE(error.starts_with(Qel::Sprintf("Syntax error on line %d.", line))) << value << ": " << error;
        EXPECT_NE(error.find(std::string("Line was: \tfld ") + value), std::string::npos) << error;
    }
    EXPECT_FALSE(Qel::RecoverableArchiveErrors::IsActive());
    std::string error;
    EXPECT_NE(Load(good, error), nullptr) << error;
}

// A checkpoint cut short (a save that never finished, a file cut in half) is refused with a
// message that says what was missing and where the text ended; no empty field name.
TEST_F(CheckpointTest, ACheckpointCutShortSaysWhereItEnds)
{
    const std::string good = Save(*test.level);
    // Cut behind the line of a field, so that a field is what the reader looks for next.
    const size_t half = good.find("\n\tfld ", good.size() / 2) + 1;
    ASSERT_NE(half, std::string::npos + 1);
    std::string error;
    EXPECT_EQ(Load(good.substr(0, half), error), nullptr);
    EXPECT_EQ(error, "Unexpected field name: none where \"fld\" was expected\n File: checkpoint, at the end");
    // Anywhere else it is cut, the message names where the text stopped.
    for (size_t eighth = 1; eighth < 8; ++eighth) {
        const size_t at = good.size() * eighth / 8;
        EXPECT_EQ(Load(good.substr(0, at), error), nullptr) << at;
        EXPECT_EQ(error.find("Unexpected field name: \n"), std::string::npos) << error;
        EXPECT_TRUE(error.find("at the end") != std::string::npos || error.find("line ") != std::string::npos) << error;
    }
}

class Shape : public Qel::RTTIClass<Shape, GameObject, true> {
public:
    static constexpr std::string_view ClassName = "LevelStateTests::Shape";
};

TEST_F(CheckpointTest, AnObjectSavedDeadIsGoneAtOnce)
{
    // Only a damaged state holds a dead object (2 is the sleeper, 1 dead): it is forgotten and
    // deleted before the level runs.
    const std::string text = Replaced(Save(*test.level), "\tfld \"sleeper\"\n\tfld \"\"\n\tfld \"\"\n\tfld \"\"\n\tfld 2\n",
                                      "\tfld \"sleeper\"\n\tfld \"\"\n\tfld \"\"\n\tfld \"\"\n\tfld 1\n");
    std::string error;
    std::unique_ptr<Level> restored = Load(text, error);
    ASSERT_NE(restored, nullptr) << error;
    EXPECT_EQ(restored->FindObject("sleeper"), nullptr);
    EXPECT_EQ(restored->GetObjects().GetCount(), 3u);
    EXPECT_EQ(Load(Save(*restored), error)->GetObjects().GetCount(), 3u);
}

TEST_F(CheckpointTest, AnyVersionNumberIsTaken)
{
    const std::string text = Replaced(Save(*test.level), "Level version: 0", "Level version: 7");
    std::string error;
    EXPECT_NE(Load(text, error), nullptr) << error;
}

} // namespace LevelStateTests

QEL_REGISTER_CLASS(LevelStateTests::Fleeting);
QEL_REGISTER_CLASS(LevelStateTests::Shape);
